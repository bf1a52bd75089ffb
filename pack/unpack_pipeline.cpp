// The unpacker's pipeline: workers decode in order within a byte budget and
// write ahead behind the frontier of entries known to be good; the calling
// thread creates the folders, reports, and undoes what was done ahead of a
// failure.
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
using Stage = UnpackJob::Stage;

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
enum class Piece {
  kMore,      // written and read back; more is to come
  kFinished,  // the file is complete and verified, or failed: job.writeResult
  kExists,    // the target exists: the entry is written at its turn instead
};

// One piece of a write ahead (a worker, new files only): creates the file
// with the first piece, writes data[writtenBytes, upto) and reads it back;
// with the last piece (upto is the entry's size) verifies the whole file.
// Touches only the job; job.created says whether onFile is due.
Piece writeAheadPiece(UnpackJob& job, std::size_t upto, bool last) {
  const PackFormat::Entry& entry = job.entry;
  try {
    if (!job.writer) {
      job.writer = std::make_unique<FileWriter>(job.target.c_str(), FileWriter::Mode::kCreateNew,
                                                FileWriter::Access::kWriteAndReadBack);
      job.created = true;
      job.onDisk = PackChecksum(entry.size);
    }
    FileWriter& writer = *job.writer;
    const auto from = static_cast<std::uint32_t>(job.writtenBytes);
    const auto count = static_cast<std::uint32_t>(upto - job.writtenBytes);
    // A short write is the disk's failure (full, or gone), not the pack's.
    if (count > 0 && (static_cast<std::uint32_t>(writer.write(job.data + from, count)) != count ||
                      !readBack(writer, from, count, job.onDisk))) {
      job.writeResult = Packer::kWriteFailed;
    } else {
      job.writtenBytes = upto;
      if (!last) return Piece::kMore;
      job.writeResult = verifyPieces(writer, entry, job.onDisk);
    }
  } catch (const FileWriter::exists_error&) {
    return Piece::kExists;
  } catch (const zet::exception&) {
    job.writeResult = Packer::kWriteFailed;
  } catch (const std::bad_alloc&) {
    job.writeResult = Packer::kWriteFailed;
  }
  job.writer.reset();
  return Piece::kFinished;
}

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
  void work();
  // One step of a worker's work, with the lock held (released meanwhile).
  // False when there is nothing to do now.
  bool step();
  // Decodes or takes the entry's bytes and checks them against the entry's
  // checksum in memory, without the lock; a large entry's steps are
  // published as they come, for its writer.
  void decode(UnpackJob& job, std::size_t index);
  // Gives the entry to the workers for writing when it is to be written
  // ahead and has a piece to write (with the lock held).
  void queueWrite(std::size_t index);
  // Moves the frontier over the entries known good, creating folders and
  // queueing files for writing. limit: the first entry it may not pass.
  // Any thread may call it with the lock held; one at a time moves it, so
  // folders are created in the order of their entries.
  void advance(std::size_t limit);
  void moveFrontier(std::size_t limit);
  bool readyToReport(std::size_t index) const;
  void release(UnpackJob& job);
  int report(std::size_t index);
  void undoAfter(std::size_t index);

  std::vector<UnpackJob>& jobs_;
  const char* destination_;
  Packer::Listener* listener_;
  UnpackPipelineSettings settings_;

  Mutex mutex_;
  Condition changed_;
  std::vector<std::unique_ptr<Thread>> workers_;
  bool stop_ = false;
  std::size_t nextDecode_ = 0;
  bool decodeEnded_ = false;  // an entry failed or was refused: nothing after it is needed
  std::size_t inFlight_ = 0;
  std::size_t frontier_ = 0;
  std::size_t reported_ = 0;  // entries before it have been reported
  bool advancing_ = false;    // a thread is moving the frontier
  // Folders found or made by this run, with their ancestors: used only by
  // the thread that moves the frontier.
  std::unordered_set<std::string> existingFolders_;
  std::deque<std::size_t> writeQueue_;
};

void Pipeline::startWorkers() {
  std::size_t files = 0;
  for (const UnpackJob& job : jobs_) files += job.kind == Kind::kFile ? 1 : 0;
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
  mutex_.lock();
  stop_ = true;
  changed_.signalAll();
  mutex_.unlock();
  workers_.clear();  // joins
}

void Pipeline::work() {
  mutex_.lock();
  while (!stop_) {
    if (!step()) changed_.wait(mutex_);
  }
  mutex_.unlock();
}

bool Pipeline::step() {
  if (!writeQueue_.empty()) {
    const std::size_t index = writeQueue_.front();
    writeQueue_.pop_front();
    UnpackJob& job = jobs_[index];
    job.inQueue = false;
    // A failed decode is never finished: the file begun is deleted at its turn.
    if (job.decode == Stage::kDone && job.decodeResult != 0) return true;
    job.write = Stage::kRunning;
    const std::size_t upto = job.decodedBytes;
    const bool last = job.decode == Stage::kDone;
    mutex_.unlock();
    const Piece piece = writeAheadPiece(job, upto, last);
    mutex_.lock();
    if (piece == Piece::kMore) {
      job.write = Stage::kWaiting;
      queueWrite(index);
    } else {
      job.replaceInTurn = piece == Piece::kExists;
      job.write = Stage::kDone;
      // The bytes are needed while the decode goes on, and for a write at the turn.
      if (job.decode == Stage::kDone && !job.replaceInTurn) release(job);
    }
    changed_.signalAll();
    return true;
  }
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
    job.decode = Stage::kRunning;
    mutex_.unlock();
    decode(job, index);
    mutex_.lock();
    if (job.decodeResult != 0) decodeEnded_ = true;
    if (job.decodeResult == 0) job.decodedBytes = job.entry.size;
    job.decode = Stage::kDone;
    // A file written while it decoded gets its last piece (or its end).
    if (job.decodeResult == 0) queueWrite(index);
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
    job.decodeResult = Packer::kSizeMismatch;
    return;
  }
  if (!entry.compressed() || entry.storedSize <= PackFormat::kLzmaPropsSize) {
    job.matchesInMemory = packChecksum(job.data, entry.size) == entry.checksum;
    return;
  }
  job.decoded.reset(new (std::nothrow) std::uint8_t[entry.size]);
  if (!job.decoded) {
    job.decodeResult = Packer::kWriteFailed;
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
      job.decodeResult = Packer::kSizeMismatch;
      return;
    }
    inMemory.add(job.data + from, decoder.decoded() - from);
    if (result == LzmaStepDecoder::Step::kDone) break;
    // What is out can be written while the rest decodes, once every entry
    // before it is good (the frontier has reached it).
    mutex_.lock();
    job.decodedBytes = decoder.decoded();
    if (settings_.writeAhead) advance(jobs_.size());
    queueWrite(index);
    mutex_.unlock();
  }
  job.matchesInMemory = inMemory.value() == entry.checksum;
}

void Pipeline::queueWrite(std::size_t index) {
  UnpackJob& job = jobs_[index];
  if (!job.queued || job.inQueue || job.write != Stage::kWaiting || job.replaceInTurn) return;
  const bool finished = job.decode == Stage::kDone;
  if (finished ? job.decodeResult != 0 : job.decodedBytes <= job.writtenBytes) return;
  writeQueue_.push_back(index);
  job.inQueue = true;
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
  advancing_ = true;
  const std::size_t before = frontier_;
  moveFrontier(limit);
  advancing_ = false;
  if (frontier_ != before) changed_.signalAll();
}

void Pipeline::moveFrontier(std::size_t limit) {
  while (frontier_ < limit && frontier_ < jobs_.size()) {
    UnpackJob& job = jobs_[frontier_];
    if (frontier_ < reported_) {
      // Handled at its turn already (a file that did not match in memory
      // yet verified on disk).
    } else if (job.kind == Kind::kFolder) {
      // Created now, reported at its turn; the lock is not held meanwhile.
      mutex_.unlock();
      if (!fileExists(job.target.c_str())) {
        createFolders(job.target, job.createdFolders, existingFolders_);
      } else {
        // Something is there: creating it or a folder above it would fail.
        noteExisting(job.target, existingFolders_);
      }
      mutex_.lock();
    } else if (job.kind == Kind::kFile && job.decode == Stage::kDone && job.decodeResult == 0 &&
               job.matchesInMemory) {
      if (settings_.writeAhead) {
        job.queued = true;
        queueWrite(frontier_);
      } else {
        job.replaceInTurn = true;
      }
    } else {
      // Every entry before this one is good: a large file that is still
      // decoding is written as its steps come out.
      if (settings_.writeAhead && job.kind == Kind::kFile && job.decode == Stage::kRunning &&
          job.entry.size > kDecodeStep) {
        job.queued = true;
        queueWrite(frontier_);
      }
      return;
    }
    ++frontier_;
  }
}

bool Pipeline::readyToReport(std::size_t index) const {
  const UnpackJob& job = jobs_[index];
  if (job.kind == Kind::kFolder) return frontier_ > index;  // created
  if (job.kind != Kind::kFile) return true;
  if (job.decode != Stage::kDone || job.write == Stage::kRunning) return false;
  if (job.decodeResult != 0 || job.replaceInTurn) return true;
  // Written ahead (or begun while it decoded, whatever its checksum in
  // memory): its writer finishes it.
  if (job.queued) return job.write == Stage::kDone;
  // Good in memory: the frontier passes it and queues it, or it is not.
  return !job.matchesInMemory;
}

int Pipeline::report(std::size_t index) {
  UnpackJob& job = jobs_[index];
  const PackFormat::Entry& entry = job.entry;
  switch (job.kind) {
    case Kind::kDamaged:
      Log::write("LOG", "Damaged record at offset %u: it %s\n", job.offset, job.refusal);
      return job.refusedResult;
    case Kind::kRefused:
      Log::write("LOG", job.refusal, entry.name);
      return job.refusedResult;
    case Kind::kFolder:
      for (const std::string& folder : job.createdFolders)
        reportFolder(listener_, destination_, folder.c_str());
      return Packer::kUnpacked;
    case Kind::kFile: break;
  }
  if (job.decodeResult == Packer::kSizeMismatch) {
    Log::write("LOG", "Size mismatch for %s\n", entry.name);
    return Packer::kSizeMismatch;
  }
  if (job.decodeResult != 0) {
    Log::write("LOG", "Error writing file %s\n", entry.name);
    return job.decodeResult;
  }
  if (!job.queued || job.replaceInTurn) {
    // Its turn: every entry before it is written and verified.
    return writeInTurn(job, listener_, destination_);
  }
  if (job.created && listener_ != nullptr) listener_->onFile(destination_, entry.name);
  if (job.writeResult == Packer::kCrcMismatch) {
    Log::write("LOG", "CRC mismatch for %s\n", entry.name);
  } else if (job.writeResult != 0) {
    Log::write("LOG", "Error writing file %s\n", entry.name);
  }
  return job.writeResult;
}

void Pipeline::undoAfter(std::size_t index) {
  // The failed entry's own file, begun while it decoded, goes when its
  // decode failed: such an entry is not written.
  UnpackJob& failed = jobs_[index];
  if (failed.kind == Kind::kFile && failed.created && failed.decodeResult != 0) {
    failed.writer.reset();
    deleteFileUtf8(failed.target.c_str());
  }
  for (std::size_t i = jobs_.size(); i-- > index + 1;) {
    UnpackJob& job = jobs_[i];
    job.writer.reset();
    if (job.kind == Kind::kFile && job.created) deleteFileUtf8(job.target.c_str());
    for (auto folder = job.createdFolders.rbegin(); folder != job.createdFolders.rend(); ++folder)
      removeEmptyFolder(folder->c_str());
  }
}

int Pipeline::run(std::uint32_t packSize, std::size_t& failedIndex) {
  startWorkers();
  int result = Packer::kUnpacked;
  std::uint32_t total = 0;
  std::size_t index = 0;
  for (; index < jobs_.size(); ++index) {
    UnpackJob& job = jobs_[index];
    if (job.kind != Kind::kDamaged) Log::write("LOG", "Unpacking - %s\n", job.entry.name);
    mutex_.lock();
    for (;;) {
      advance(settings_.writeAhead ? jobs_.size() : index + 1);
      if (readyToReport(index)) break;
      // Without workers the calling thread does their part.
      if (workers_.empty() ? !step() : true) changed_.wait(mutex_);
    }
    mutex_.unlock();
    result = report(index);
    if (job.kind == Kind::kDamaged) break;  // no progress for a record that cannot be read
    // Folders count 0, whatever a damaged record claims as their stored size.
    if (!job.entry.folder()) total += job.entry.storedSize;
    mutex_.lock();
    reported_ = index + 1;
    release(job);
    changed_.signalAll();
    mutex_.unlock();
    if (listener_ != nullptr) listener_->onProgress(total, packSize);
    if (result != Packer::kUnpacked) break;
  }
  failedIndex = index;
  stopWorkers();
  if (index < jobs_.size()) undoAfter(index);
  return result;
}

// The comparison key of a target: ASCII letters folded, "\" as "/".
std::string targetKey(const TargetPath& target) {
  std::string key(target.c_str());
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

}  // namespace

bool targetsAreDistinct(const std::vector<UnpackJob>& jobs) {
  std::unordered_set<std::string> files;
  std::unordered_set<std::string> all;
  for (const UnpackJob& job : jobs) {
    if (job.kind != Kind::kFile && job.kind != Kind::kFolder) continue;
    std::string key = targetKey(job.target);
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
    const std::string key = targetKey(job.target);
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (key[i] == '/' && files.count(key.substr(0, i)) != 0) return false;
    }
  }
  return true;
}

int runUnpackPipeline(std::vector<UnpackJob>& jobs, std::uint32_t packSize,
                      const char* destination, Packer::Listener* listener,
                      const UnpackPipelineSettings& settings, std::size_t& failedIndex) {
  Pipeline pipeline(jobs, destination, listener, settings);
  return pipeline.run(packSize, failedIndex);
}
