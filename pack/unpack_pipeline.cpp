// The unpacker's pipeline: workers decode in order within a byte budget and
// write ahead behind the frontier of entries known to be good; the calling
// thread creates the folders, reports, and undoes what was done ahead of a
// failure.
//
// Locking: every change of a job's state and of the pipeline's own fields
// happens with the mutex held, through a MutexLock; the long work (a
// decode, a piece of a write, a folder's creation) runs inside an Unlocked
// scope, which takes the mutex again when it ends, also when an exception
// leaves it. An exception on a worker is caught at the thread's edge and
// handed to the calling thread, which ends the run with it.
#include "pack/unpack_pipeline.h"

#include "common/exception.h"
#include "common/log.h"
#include "common/platform/filewriter.h"
#include "common/platform/paths.h"
#include "common/platform/thread.h"
#include "pack/checksum.h"
#include "pack/lzma_decoder.h"

#include <deque>
#include <memory>
#include <new>
#include <unordered_set>

namespace {

using Kind = UnpackJob::Kind;
using State = UnpackJob::State;

// Releases a held mutex for the life of the object and takes it again at
// the end of the scope, however the scope is left.
class Unlocked {
 public:
  explicit Unlocked(Mutex& mutex) : mutex_(mutex) { mutex_.unlock(); }
  ~Unlocked() { mutex_.lock(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  Mutex& mutex_;
};

// Notes the folder and its ancestors (at each "/") as existing.
void noteExisting(const TargetPath& target, std::unordered_set<std::string>& existing) {
  if (!existing.emplace(target.c_str()).second) return;
  for (std::size_t i = 1; i < target.length(); ++i) {
    if (target[i] == '/') existing.emplace(target.c_str(), i);
  }
}

// Creates the folder and every missing ancestor, noting those created.
// Only "/" separates here. Failures (the folder exists, a drive prefix such
// as "C:", refused) are ignored: a file inside then fails to be written.
// Ancestors that an earlier folder entry of this pack found or made are
// not tried again: the attempt could only fail, and under Wine every
// attempt costs a full path lookup. existing gains the target and its
// ancestors once the target is there.
void createFolders(const TargetPath& target, std::vector<std::string>& created,
                   std::unordered_set<std::string>& existing) {
  TargetPath prefix;
  for (std::size_t i = 0; i < target.length(); ++i) {
    if (target[i] != '/' || i == 0) continue;
    prefix.assign(target.c_str(), i);
    if (existing.count(prefix.c_str()) != 0) continue;
    if (createFolder(prefix.c_str())) created.emplace_back(prefix.c_str());
  }
  if (!createFolder(target.c_str())) return;  // refused: nothing more is known
  created.emplace_back(target.c_str());
  noteExisting(target, existing);
}

// Reports a created folder relative to the destination: the longest common
// leading run with the destination is dropped, then one separator.
void reportFolder(Packer::Listener* listener, const char* destination, const char* folder) {
  if (listener == nullptr) return;
  std::size_t i = 0;
  while (destination[i] != 0 && destination[i] == folder[i]) ++i;
  if (folder[i] == '/' || folder[i] == '\\') ++i;
  listener->onDirectory(destination, folder + i);
}

// Bytes decoded in one step of a large entry: the piece that the entry's
// writer can take while the decode goes on.
constexpr std::size_t kDecodeStep = 1u << 20;

// Reads count bytes of the written file from offset back through the
// writer's handle, from the file system, into the checksum of what is on
// disk. Under Wine a read through the open handle costs next to nothing
// while a mapping of the file costs several round trips to the server.
bool readBack(const FileWriter& writer, std::uint32_t offset, std::uint32_t count,
              PackChecksum& checksum) {
  std::uint8_t piece[64 * 1024];
  while (count > 0) {
    const std::uint32_t wanted = count < sizeof piece ? count : sizeof piece;
    const std::uint32_t read = writer.readBack(offset, piece, wanted);
    if (read == 0) return false;
    checksum.add(piece, read);
    offset += read;
    count -= read;
  }
  return true;
}

// Reads the whole written file back and compares its checksum (which
// covers its size) with the entry's. An empty file cannot be verified and
// counts as not written.
int verifyWritten(const FileWriter& writer, std::uint32_t expected) {
  std::uint32_t size = 0;
  if (!writer.size(size) || size == 0) return Packer::kWriteFailed;
  PackChecksum checksum(size);
  if (!readBack(writer, 0, size, checksum)) return Packer::kWriteFailed;
  return checksum.value() == expected ? Packer::kUnpacked : Packer::kCrcMismatch;
}

// The same for a file written and read back in pieces: its size as the
// file system has it now, and the checksum of the pieces read back.
int verifyPieces(const FileWriter& writer, const PackFormat::Entry& entry,
                 const PackChecksum& readBackSoFar) {
  std::uint32_t size = 0;
  if (!writer.size(size) || size == 0) return Packer::kWriteFailed;
  if (size != entry.size) return Packer::kCrcMismatch;
  return readBackSoFar.value() == entry.checksum ? Packer::kUnpacked : Packer::kCrcMismatch;
}

// Writes the entry's bytes at its turn (the calling thread, replacing what
// is there) and verifies the written file by reading it back. onFile is
// called between the write and the verification; failures are logged.
int writeInTurn(UnpackJob& job, Packer::Listener* listener, const char* destination) {
  const PackFormat::Entry& entry = job.entry;
  try {
    FileWriter writer(job.target.c_str(), FileWriter::Mode::kCreateOrTruncate,
                      FileWriter::Access::kWriteAndReadBack);
    // A short write is the disk's failure (full, or gone), not the pack's:
    // it must not read as a damaged pack, so it is a write failure.
    const bool whole = static_cast<std::uint32_t>(writer.write(job.data, entry.size)) == entry.size;
    if (listener != nullptr) listener->onFile(destination, entry.name);
    const int result = whole ? verifyWritten(writer, entry.checksum) : Packer::kWriteFailed;
    if (result == Packer::kCrcMismatch) {
      Log::write("LOG", "CRC mismatch for %s\n", entry.name);
    } else if (result == Packer::kWriteFailed) {
      Log::write("LOG", "Error writing file %s\n", entry.name);
    }
    return result;
  } catch (const zet::exception&) {
  } catch (const std::bad_alloc&) {
  }
  Log::write("LOG", "Error writing file %s\n", entry.name);
  return Packer::kWriteFailed;
}

// What one piece of a write ahead came to.
struct Piece {
  enum Outcome {
    kMore,      // written and read back; more is to come
    kFinished,  // the file is complete and verified, or failed: result
    kExists,    // the target exists: the entry is written at its turn instead
  };
  Outcome outcome;
  int result;
};

// One piece of a write ahead (a worker in kWriting, new files only):
// creates the file with the first piece, writes data[writtenBytes, upto)
// and reads it back; with the last piece (upto is the entry's size)
// verifies the whole file. Touches only the job's writing fields.
Piece writeAheadPiece(UnpackJob& job, std::size_t upto) {
  const PackFormat::Entry& entry = job.entry;
  int result = Packer::kWriteFailed;
  try {
    if (!job.writer) {
      job.writer = std::make_unique<FileWriter>(job.target.c_str(), FileWriter::Mode::kCreateNew,
                                                FileWriter::Access::kWriteAndReadBack);
      job.createdAhead = true;
      job.onDisk = PackChecksum(entry.size);
    }
    FileWriter& writer = *job.writer;
    const auto from = static_cast<std::uint32_t>(job.writtenBytes);
    const auto count = static_cast<std::uint32_t>(upto - job.writtenBytes);
    // A short write is the disk's failure (full, or gone), not the pack's.
    if (count == 0 || (static_cast<std::uint32_t>(writer.write(job.data + from, count)) == count &&
                       readBack(writer, from, count, job.onDisk))) {
      job.writtenBytes = upto;
      if (upto < entry.size) return {Piece::kMore, 0};
      result = verifyPieces(writer, entry, job.onDisk);
    }
  } catch (const FileWriter::exists_error&) {
    return {Piece::kExists, 0};
  } catch (const zet::exception&) {
  } catch (const std::bad_alloc&) {
  }
  job.writer.reset();
  return {Piece::kFinished, result};
}

// True once all of the job's bytes are out (for a job past kDecoding that
// did not fail: a failure takes it to kDecodeFailed).
bool decodeDone(const UnpackJob& job) { return job.decodedBytes == job.entry.size; }

class Pipeline {
 public:
  Pipeline(std::vector<UnpackJob>& jobs, const char* destination, Packer::Listener* listener,
           const UnpackPipelineSettings& settings)
      : jobs_(jobs), destination_(destination), listener_(listener), settings_(settings) {}

  ~Pipeline() { stopWorkers(); }

  int run(std::uint32_t packSize, std::size_t& failedIndex);

 private:
  static void workerBody(void* self) { static_cast<Pipeline*>(self)->work(); }

  void startWorkers();
  void stopWorkers();
  // A worker's loop; whatever it raises ends the run (failure_).
  void work();
  // One step of a worker's work, with the lock held (released meanwhile).
  // False when there is nothing to do now.
  bool step();
  bool writeStep();
  bool decodeStep();
  // Decodes or takes the entry's bytes and checks them against the entry's
  // checksum in memory, without the lock; a large entry's steps are
  // published as they come, for its writer.
  void decode(UnpackJob& job, std::size_t index);
  // Ends the decode of the job (lock held): its verdict and what follows
  // from it for the job's state.
  void finishDecode(UnpackJob& job, std::size_t index, int result, bool matches);
  // Puts the job into the write queue (lock held).
  void enqueueWrite(UnpackJob& job, std::size_t index);
  // Moves the frontier over the entries known good, creating folders and
  // queueing files for writing. limit: the first entry it may not pass.
  // Any thread may call it with the lock held; one at a time moves it, so
  // folders are created in the order of their entries.
  void advance(std::size_t limit);
  void moveFrontier(std::size_t limit);
  bool readyToReport(std::size_t index) const;
  void release(UnpackJob& job);
  int report(std::size_t index);
  // What the run stopped with when an exception ended it at the entry.
  int stopWithFailure(std::size_t index, const char* what);
  void undoAfter(std::size_t index);

  std::vector<UnpackJob>& jobs_;
  const char* destination_;
  Packer::Listener* listener_;
  UnpackPipelineSettings settings_;

  // Everything below is guarded by mutex_, but for workers_ (the calling
  // thread's) and existingFolders_ (the frontier's mover's).
  Mutex mutex_;
  Condition changed_;
  std::vector<std::unique_ptr<Thread>> workers_;
  bool stop_ = false;
  const char* failure_ = nullptr;  // set by a worker that raised: the run ends
  std::size_t nextDecode_ = 0;
  bool decodeEnded_ = false;  // an entry failed or was refused: nothing after it is needed
  std::size_t inFlight_ = 0;
  std::size_t frontier_ = 0;
  bool advancing_ = false;                           // a thread is moving the frontier
  std::unordered_set<std::string> existingFolders_;  // found or made by this run, and ancestors
  std::deque<std::size_t> writeQueue_;
};

// A pack of fewer files than this, holding fewer bytes than this (as
// unpacked), is unpacked on the calling thread alone: starting and joining
// threads would cost more than they save.
constexpr std::size_t kFilesForWorkers = 4;
constexpr std::uint64_t kBytesForWorkers = 1u << 20;

void Pipeline::startWorkers() {
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  for (const UnpackJob& job : jobs_) {
    if (job.kind != Kind::kFile) continue;
    ++files;
    bytes += job.entry.size;
  }
  if (files < kFilesForWorkers && bytes < kBytesForWorkers) return;
  try {
    workers_.reserve(settings_.workers);
  } catch (const std::bad_alloc&) {
    return;  // the calling thread does the workers' part
  }
  // Up to two per file: one that decodes a large file while another writes
  // what is out of it.
  for (unsigned i = 0; i < settings_.workers && i < 2 * files; ++i) {
    try {
      workers_.push_back(std::make_unique<Thread>(&Pipeline::workerBody, this));
    } catch (const Thread::start_error&) {
      break;  // fewer workers, or none: the calling thread does their part
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

void Pipeline::stopWorkers() {
  {
    MutexLock hold(mutex_);
    stop_ = true;
    changed_.signalAll();
  }
  workers_.clear();  // joins
}

void Pipeline::work() {
  const char* failure = nullptr;
  try {
    MutexLock hold(mutex_);
    while (!stop_ && failure_ == nullptr) {
      if (!step()) changed_.wait(mutex_);
    }
    return;
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (...) {
    failure = "a worker failed";
  }
  // The job it held may be left half done: nothing goes on but the end.
  MutexLock hold(mutex_);
  if (failure_ == nullptr) failure_ = failure;
  changed_.signalAll();
}

bool Pipeline::step() { return writeStep() || decodeStep(); }

bool Pipeline::writeStep() {
  while (!writeQueue_.empty()) {
    const std::size_t index = writeQueue_.front();
    writeQueue_.pop_front();
    UnpackJob& job = jobs_[index];
    // Taken out of the queue meanwhile (its decode failed).
    if (job.state != State::kWriteQueued) continue;
    job.state = State::kWriting;
    const std::size_t upto = job.decodedBytes;
    Piece piece{};
    {
      Unlocked unlocked(mutex_);
      piece = writeAheadPiece(job, upto);
    }
    if (job.result != 0) {
      // Its decode failed while the piece was written: the file it began
      // is deleted at its turn.
      job.state = State::kDecodeFailed;
    } else if (piece.outcome == Piece::kMore) {
      if (job.decodedBytes > job.writtenBytes) {
        enqueueWrite(job, index);
      } else {
        job.state = State::kWriteStarved;
      }
    } else if (piece.outcome == Piece::kExists) {
      job.state = State::kWriteAtTurn;  // the bytes stay for that
    } else {
      job.state = State::kWritten;
      job.result = piece.result;
      // The bytes go once the decode is done with them (a write that
      // failed early may leave it still running).
      if (decodeDone(job)) release(job);
    }
    changed_.signalAll();
    return true;
  }
  return false;
}

bool Pipeline::decodeStep() {
  while (!decodeEnded_ && nextDecode_ < jobs_.size()) {
    const std::size_t index = nextDecode_;
    UnpackJob& job = jobs_[index];
    if (job.kind == Kind::kFolder) {
      ++nextDecode_;
      continue;
    }
    if (job.kind != Kind::kFile) {
      decodeEnded_ = true;
      break;
    }
    const bool needsBuffer =
        job.entry.compressed() && job.entry.storedSize > PackFormat::kLzmaPropsSize;
    const std::size_t need = needsBuffer ? job.entry.size : 0;
    // A decode starts while less than the budget is held, so at most the
    // budget and one entry are in memory at once, and an entry larger than
    // the budget is decoded when nothing else is held.
    if (need > 0 && inFlight_ >= settings_.budget) return false;
    ++nextDecode_;
    inFlight_ += need;
    job.budgetHeld = need;
    job.state = State::kDecoding;
    {
      Unlocked unlocked(mutex_);
      decode(job, index);
    }
    if (settings_.writeAhead) advance(jobs_.size());
    changed_.signalAll();
    return true;
  }
  return false;
}

void Pipeline::decode(UnpackJob& job, std::size_t index) {
  const PackFormat::Entry& entry = job.entry;
  // A size the stored bytes cannot hold is refused before any buffer is
  // reserved for it: a damaged record claiming 4 GiB costs nothing.
  if (!PackFormat::sizeFitsStoredBytes(entry)) {
    MutexLock hold(mutex_);
    finishDecode(job, index, Packer::kSizeMismatch, false);
    return;
  }
  if (!entry.compressed() || entry.storedSize <= PackFormat::kLzmaPropsSize) {
    const bool matches = packChecksum(job.data, entry.size) == entry.checksum;
    MutexLock hold(mutex_);
    finishDecode(job, index, Packer::kUnpacked, matches);
    return;
  }
  job.decoded.reset(new (std::nothrow) std::uint8_t[entry.size]);
  if (!job.decoded) {
    MutexLock hold(mutex_);
    finishDecode(job, index, Packer::kWriteFailed, false);
    return;
  }
  const std::uint8_t* stored = job.data;
  job.data = job.decoded.get();
  // The checksum is taken step by step, over bytes still in the cache. The
  // buffer is kept on failure: a worker may be writing from it (it goes
  // when the entry is reported).
  LzmaStepDecoder decoder(stored, entry.storedSize, job.decoded.get(), entry.size);
  PackChecksum inMemory(entry.size);
  for (;;) {
    const std::size_t from = decoder.decoded();
    const LzmaStepDecoder::Step result = decoder.decodeTo(from + kDecodeStep);
    if (result == LzmaStepDecoder::Step::kFailed) {
      MutexLock hold(mutex_);
      finishDecode(job, index, Packer::kSizeMismatch, false);
      return;
    }
    inMemory.add(job.data + from, decoder.decoded() - from);
    if (result == LzmaStepDecoder::Step::kDone) break;
    // What is out can be written while the rest decodes, once every entry
    // before it is good (the frontier has reached it).
    MutexLock hold(mutex_);
    job.decodedBytes = decoder.decoded();
    if (job.state == State::kWriteStarved) enqueueWrite(job, index);
    if (settings_.writeAhead) advance(jobs_.size());
  }
  MutexLock hold(mutex_);
  finishDecode(job, index, Packer::kUnpacked, inMemory.value() == job.entry.checksum);
}

void Pipeline::finishDecode(UnpackJob& job, std::size_t index, int result, bool matches) {
  changed_.signalAll();
  if (result != Packer::kUnpacked) {
    decodeEnded_ = true;
    job.result = result;
    // A writer busy with a piece finds the failure when it is done.
    if (job.state != State::kWriting) job.state = State::kDecodeFailed;
    return;
  }
  job.decodedBytes = job.entry.size;
  job.matchesInMemory = matches;
  switch (job.state) {
    case State::kDecoding: job.state = State::kDecoded; break;
    // Written while it decoded: the last piece is due.
    case State::kWriteStarved: enqueueWrite(job, index); break;
    default: break;  // queued or being written: the writer sees the new end
  }
}

void Pipeline::enqueueWrite(UnpackJob& job, std::size_t index) {
  writeQueue_.push_back(index);
  job.state = State::kWriteQueued;
  changed_.signalAll();
}

void Pipeline::release(UnpackJob& job) {
  job.decoded.reset();
  job.data = nullptr;
  inFlight_ -= job.budgetHeld;
  job.budgetHeld = 0;
}

void Pipeline::advance(std::size_t limit) {
  if (advancing_) return;  // the thread that moves it looks again before it stops
  struct Moving {
    explicit Moving(bool& flag) : flag_(flag) { flag_ = true; }
    ~Moving() { flag_ = false; }
    bool& flag_;
  } moving(advancing_);
  const std::size_t before = frontier_;
  moveFrontier(limit);
  if (frontier_ != before) changed_.signalAll();
}

void Pipeline::moveFrontier(std::size_t limit) {
  while (frontier_ < limit && frontier_ < jobs_.size()) {
    UnpackJob& job = jobs_[frontier_];
    if (job.state == State::kReported) {
      // Handled at its turn already (a file that did not match in memory
      // yet verified on disk).
    } else if (job.kind == Kind::kFolder) {
      // Created now, reported at its turn.
      {
        Unlocked unlocked(mutex_);
        if (!fileExists(job.target.c_str())) {
          createFolders(job.target, job.createdFolders, existingFolders_);
        } else {
          // Something is there: creating it or a folder above it would fail.
          noteExisting(job.target, existingFolders_);
        }
      }
      job.state = State::kCreated;
    } else if (job.kind == Kind::kFile && job.result == 0 && job.matchesInMemory &&
               decodeDone(job) &&
               (job.state == State::kDecoded || job.state == State::kWriteQueued ||
                job.state == State::kWriting || job.state == State::kWriteStarved ||
                job.state == State::kWritten || job.state == State::kWriteAtTurn)) {
      // Known good in memory: written ahead, or at its turn.
      if (job.state == State::kDecoded) {
        if (settings_.writeAhead) {
          enqueueWrite(job, frontier_);
        } else {
          job.state = State::kWriteAtTurn;
        }
      }
    } else {
      // Every entry before this one is good: a large file that is still
      // decoding is written as its steps come out.
      if (settings_.writeAhead && job.kind == Kind::kFile && job.state == State::kDecoding &&
          job.entry.size > kDecodeStep) {
        if (job.decodedBytes > 0) {
          enqueueWrite(job, frontier_);
        } else {
          job.state = State::kWriteStarved;
        }
      }
      return;
    }
    ++frontier_;
  }
}

bool Pipeline::readyToReport(std::size_t index) const {
  const UnpackJob& job = jobs_[index];
  if (job.kind == Kind::kFolder) return job.state == State::kCreated;
  if (job.kind != Kind::kFile) return true;
  switch (job.state) {
    case State::kDecodeFailed: return true;
    // Written while it decoded, or its target found there then: the
    // decode's verdict comes first.
    case State::kWriteAtTurn:
    case State::kWritten: return decodeDone(job);
    // Good in memory: the frontier passes it and queues it, or it is not.
    case State::kDecoded: return !job.matchesInMemory;
    default: return false;
  }
}

int Pipeline::report(std::size_t index) {
  UnpackJob& job = jobs_[index];
  const PackFormat::Entry& entry = job.entry;
  switch (job.kind) {
    case Kind::kDamaged:
      Log::write("LOG", "Damaged record at offset %u: it %s\n", job.offset, job.refusal);
      return job.result;
    case Kind::kRefused: Log::write("LOG", job.refusal, entry.name); return job.result;
    case Kind::kFolder:
      job.state = State::kReported;
      for (const std::string& folder : job.createdFolders)
        reportFolder(listener_, destination_, folder.c_str());
      return Packer::kUnpacked;
    case Kind::kFile: break;
  }
  switch (job.state) {
    case State::kDecodeFailed:
      // Not reported: a file begun while it decoded goes.
      if (job.result == Packer::kSizeMismatch) {
        Log::write("LOG", "Size mismatch for %s\n", entry.name);
      } else {
        Log::write("LOG", "Error writing file %s\n", entry.name);
      }
      return job.result;
    case State::kWritten:
      job.state = State::kReported;
      if (job.createdAhead && listener_ != nullptr) listener_->onFile(destination_, entry.name);
      if (job.result == Packer::kCrcMismatch) {
        Log::write("LOG", "CRC mismatch for %s\n", entry.name);
      } else if (job.result != 0) {
        Log::write("LOG", "Error writing file %s\n", entry.name);
      }
      return job.result;
    default:
      // Its turn: every entry before it is written and verified.
      job.state = State::kReported;
      if (!job.matchesInMemory && fileExists(job.target.c_str())) {
        // Known bad in memory and its target is there (an earlier version's
        // file): writing would only put damaged bytes over a good file that
        // nothing can bring back. The entry fails as its check would.
        Log::write("LOG", "CRC mismatch for %s\n", entry.name);
        return Packer::kCrcMismatch;
      }
      return writeInTurn(job, listener_, destination_);
  }
}

int Pipeline::stopWithFailure(std::size_t index, const char* what) {
  const UnpackJob& job = jobs_[index];
  Log::write("LOG", "Error unpacking %s: %s\n", job.kind == Kind::kDamaged ? "" : job.entry.name,
             what);
  return Packer::kWriteFailed;
}

void Pipeline::undoAfter(std::size_t index) {
  // The failed entry's own file goes when it was begun ahead and never
  // reported (its decode failed, or the run ended before its turn).
  // So do the folders of a folder entry that were created and never
  // reported (the run ended before its turn).
  UnpackJob& failed = jobs_[index];
  failed.writer.reset();
  if (failed.state != State::kReported) {
    if (failed.kind == Kind::kFile && failed.createdAhead) deleteFileUtf8(failed.target.c_str());
    for (auto folder = failed.createdFolders.rbegin(); folder != failed.createdFolders.rend();
         ++folder)
      removeEmptyFolder(folder->c_str());
  }
  for (std::size_t i = jobs_.size(); i-- > index + 1;) {
    UnpackJob& job = jobs_[i];
    job.writer.reset();
    if (job.kind == Kind::kFile && job.createdAhead) deleteFileUtf8(job.target.c_str());
    for (auto folder = job.createdFolders.rbegin(); folder != job.createdFolders.rend(); ++folder)
      removeEmptyFolder(folder->c_str());
  }
}

int Pipeline::run(std::uint32_t packSize, std::size_t& failedIndex) {
  startWorkers();
  int result = Packer::kUnpacked;
  std::uint32_t total = 0;
  std::size_t index = 0;
  try {
    for (; index < jobs_.size(); ++index) {
      UnpackJob& job = jobs_[index];
      if (job.kind != Kind::kDamaged) Log::write("LOG", "Unpacking - %s\n", job.entry.name);
      const char* failure = nullptr;
      {
        MutexLock hold(mutex_);
        for (;;) {
          failure = failure_;
          if (failure != nullptr) break;
          advance(settings_.writeAhead ? jobs_.size() : index + 1);
          if (readyToReport(index)) break;
          // Without workers the calling thread does their part.
          if (workers_.empty() ? !step() : true) changed_.wait(mutex_);
        }
      }
      if (failure != nullptr) {
        result = stopWithFailure(index, failure);
        break;
      }
      result = report(index);
      if (job.kind == Kind::kDamaged) break;  // no progress for a record that cannot be read
      // Folders count 0, whatever a damaged record claims as their stored size.
      if (!job.entry.folder()) total += job.entry.storedSize;
      {
        MutexLock hold(mutex_);
        release(job);
        changed_.signalAll();
      }
      if (listener_ != nullptr) listener_->onProgress(total, packSize);
      if (result != Packer::kUnpacked) break;
    }
  } catch (const std::bad_alloc&) {
    result = stopWithFailure(index, "out of memory");
  } catch (...) {
    result = stopWithFailure(index, "the listener or the unpacker failed");
  }
  failedIndex = index;
  stopWorkers();
  if (index < jobs_.size()) undoAfter(index);
  return result;
}

// The comparison key of a path: ASCII letters folded, "\\" as "/".
std::string pathKey(const char* path) {
  std::string key(path);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

bool targetsAreDistinct(const std::vector<UnpackJob>& jobs) {
  std::unordered_set<std::string> files;
  std::unordered_set<std::string> all;
  for (const UnpackJob& job : jobs) {
    if (job.kind != Kind::kFile && job.kind != Kind::kFolder) continue;
    std::string key = pathKey(job.target.c_str());
    const bool repeated = !all.insert(key).second;
    if (job.kind == Kind::kFile) {
      if (repeated) return false;
      files.insert(std::move(key));
    } else if (repeated && files.count(key) != 0) {
      return false;
    }
  }
  for (const UnpackJob& job : jobs) {
    if (job.kind != Kind::kFile && job.kind != Kind::kFolder) continue;
    const std::string key = pathKey(job.target.c_str());
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (key[i] == '/' && files.count(key.substr(0, i)) != 0) return false;
    }
  }
  return true;
}

// A folder's key without trailing separators (the root's target is the
// destination and "/").
std::string folderKey(const char* path) {
  std::string key = pathKey(path);
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

bool parentsComeFirst(const std::vector<UnpackJob>& jobs, const char* destination) {
  std::unordered_set<std::string> folders{folderKey(destination)};
  for (const UnpackJob& job : jobs) {
    if (job.kind == Kind::kFolder) {
      folders.insert(folderKey(job.target.c_str()));
    } else if (job.kind == Kind::kFile) {
      const std::string key = pathKey(job.target.c_str());
      const std::size_t slash = key.rfind('/');
      if (folders.count(slash == std::string::npos ? "" : key.substr(0, slash)) == 0) return false;
    }
  }
  return true;
}

}  // namespace

bool mayWriteAhead(const std::vector<UnpackJob>& jobs, const char* destination) {
  return targetsAreDistinct(jobs) && parentsComeFirst(jobs, destination);
}

int runUnpackPipeline(std::vector<UnpackJob>& jobs, std::uint32_t packSize, const char* destination,
                      Packer::Listener* listener, const UnpackPipelineSettings& settings,
                      std::size_t& failedIndex) {
  Pipeline pipeline(jobs, destination, listener, settings);
  return pipeline.run(packSize, failedIndex);
}
