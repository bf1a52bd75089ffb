// Making a pack: the walk lists the tree, then every file is compressed
// (on several threads when asked) and written in walk order, then the
// directory and, at offset 0, the header.
#include "common/log.h"
#include "common/mappedfile.h"
#include "common/platform/filemapping.h"
#include "common/platform/paths.h"
#include "pack/checksum.h"
#include "pack/lzma_codec.h"
#include "pack/machine.h"
#include "pack/packer_impl.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace {

using PackFormat::Entry;

// Address space one encoder thread may use: its match finder with a 64 MiB
// dictionary (about 680 MB), the file's mapping and its output buffer.
constexpr std::uint64_t kMemoryPerJob = 768ull << 20;
// A 32-bit process has 2 GB of address space for everything.
constexpr unsigned kMaxJobs = sizeof(void*) == 4 ? 2 : 64;
// Bytes of mapped files waiting for a worker or for their write, beyond the
// first: bounded so that big files do not exhaust the address space.
constexpr std::uint64_t kMaxMappedInFlight = sizeof(void*) == 4 ? (256ull << 20) : (4ull << 30);

// The pack file being written; closes it when dropped.
class PackFile {
 public:
  explicit PackFile(const char* path) : file_(openStream(path, "wb")) {}
  ~PackFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  PackFile(const PackFile&) = delete;
  PackFile& operator=(const PackFile&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  // Returns the count written.
  std::size_t write(const void* bytes, std::size_t count) {
    return count == 0 ? 0 : std::fwrite(bytes, 1, count, file_);
  }
  bool rewind() { return std::fseek(file_, 0, SEEK_SET) == 0; }
  // Flushes and closes; false when any buffered write failed.
  bool close() {
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_;
};

// One file's compression: its content, and what the encoder made of it.
struct Compression {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t checksum = 0;
  int code = 0;                           // the encoder's result, 0 for success
  // The encoder's output limit: the capacity the one work buffer of a
  // single-thread run has at this file (1 MiB at first, then the largest
  // file so far plus the slack), so that every thread count makes the same
  // choice between compressed and stored.
  std::size_t limit = 0;
  const std::uint8_t* stored = nullptr;   // 5 properties bytes and the stream
  std::size_t storedSize = 0;
  std::unique_ptr<std::uint8_t[]> owned;  // a worker's copy of the output
  bool done = false;
};

// Compresses into buffer[0, capacity) with the encoder, and checksums.
void compressInto(Compression& job, LzmaEncoder& encoder, std::uint8_t* buffer,
                  std::size_t capacity) {
  job.checksum = packChecksum(job.data, job.size);
  job.code = encoder.encode(job.data, job.size, buffer, capacity, job.storedSize);
  job.stored = buffer;
}

// Worker threads, each with its own encoder, taking compressions in order.
class Compressors {
 public:
  explicit Compressors(unsigned count) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }
  // Stops the workers after their current job and waits for them.
  ~Compressors() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Compressors(const Compressors&) = delete;
  Compressors& operator=(const Compressors&) = delete;

  void submit(Compression* job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(job);
    }
    wake_.notify_one();
  }
  void wait(Compression* job) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [job] { return job->done; });
  }

 private:
  void run() {
    LzmaEncoder encoder;
    WorkBuffer buffer(Packer::Impl::kInitialWorkBuffer);
    for (;;) {
      Compression* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = queue_.front();
        queue_.pop_front();
      }
      try {
        // Output never depends on the room given, only whether it fits: so
        // try the file's length plus the slack first, and the full limit
        // (which can be the largest file so far) only for the rare file that
        // grows more. Each worker's buffer then follows its own files.
        const std::size_t first =
            std::min(job->limit, std::size_t(job->size) + Packer::Impl::kEncodeSlack);
        buffer.reserve(first);
        compressInto(*job, encoder, buffer.data(), first);
        if (job->code == kLzmaOutputFull && job->limit > first) {
          buffer.reserve(job->limit);
          compressInto(*job, encoder, buffer.data(), job->limit);
        }
        if (job->code == 0) {
          job->owned.reset(new std::uint8_t[job->storedSize]);
          std::memcpy(job->owned.get(), buffer.data(), job->storedSize);
          job->stored = job->owned.get();
        }
      } catch (const std::bad_alloc&) {
        job->checksum = packChecksum(job->data, job->size);
        job->code = kLzmaOutOfMemory;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
      }
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Compression*> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// A file between its mapping and its write.
struct InFlight {
  std::size_t entry = 0;
  std::unique_ptr<CoreMappedFile> file;
  Compression job;
};

// Writes the pack of impl's entries to out; returns a PackResult and sets
// impl.failure/failedPath on failure.
class PackWriter {
 public:
  PackWriter(Packer::Impl& impl, PackFile& out, const char* packPath,
             Packer::PackListener* listener)
      : impl_(impl), out_(out), packPath_(packPath), listener_(listener) {}

  int run(unsigned jobs);

 private:
  int fail(int code, const std::string& path) {
    impl_.failure = code;
    impl_.failedPath = path;
    return code;
  }
  // Maps the entry's file; null (and the failure set) when it cannot.
  std::unique_ptr<CoreMappedFile> map(std::size_t index);
  // Appends the stored bytes of a compressed (or, on an encoder error,
  // uncompressed) file and completes its record.
  int append(std::size_t index, const Compression& job);
  int writeFolder(std::size_t index);

  Packer::Impl& impl_;
  PackFile& out_;
  const char* packPath_;
  Packer::PackListener* listener_;
  std::uint64_t position_ = PackFormat::kHeaderSize;
};

std::unique_ptr<CoreMappedFile> PackWriter::map(std::size_t index) {
  const Packer::Impl::PackEntry& entry = impl_.entries[index];
  try {
    std::unique_ptr<CoreMappedFile> file(new CoreMappedFile(entry.path.c_str()));
    return file;
  } catch (const FileMapping::zero_sized_file_error&) {
    fail(Packer::kEmptyFile, entry.path);
  } catch (const zet::exception&) {
    fail(Packer::kUnreadableFile, entry.path);
  } catch (const std::bad_alloc&) {
    fail(Packer::kUnreadableFile, entry.path);
  }
  return nullptr;
}

int PackWriter::writeFolder(std::size_t index) {
  Log::write("LOG", "%s\t<DIR>\n", impl_.entries[index].name.c_str());
  return Packer::kPacked;
}

int PackWriter::append(std::size_t index, const Compression& job) {
  Packer::Impl::PackEntry& entry = impl_.entries[index];
  const std::uint8_t* bytes = job.stored;
  std::size_t count = job.storedSize;
  bool compressed = true;
  if (job.code != 0) {
    Log::write("LOG", "Unable to compress %s - %d. Writing file uncompressed\n",
               entry.path.c_str(), job.code);
    bytes = job.data;
    count = job.size;
    compressed = false;
  }
  if (position_ + count > 0xFFFFFFFFull) return fail(Packer::kTooLarge, entry.path);
  const std::size_t written = out_.write(bytes, count);
  if (written != count) {
    Log::write("LOG", "%s had a problem. %d bytes, but %d written\n", entry.path.c_str(),
               static_cast<int>(job.size), static_cast<int>(written));
    return fail(Packer::kOutputFailed, packPath_);
  }
  Entry& record = entry.record;
  record.flags = compressed ? PackFormat::kFlagCompressed : 0;
  record.checksum = job.checksum;
  record.dataOffset = static_cast<std::uint32_t>(position_);
  record.size = job.size;
  record.storedSize = static_cast<std::uint32_t>(count);
  position_ += count;
  Log::write("LOG", "%s\t%d bytes (%d)\n", entry.name.c_str(), static_cast<int>(job.size),
             static_cast<int>(count));
  if (listener_ != nullptr) listener_->onFilePacked(entry.name.c_str(), job.size, record.storedSize);
  return Packer::kPacked;
}

int PackWriter::run(unsigned jobs) {
  const char* packPath = packPath_;
  const std::uint8_t placeholder[PackFormat::kHeaderSize] = {};
  if (out_.write(placeholder, sizeof placeholder) != sizeof placeholder) {
    return fail(Packer::kOutputFailed, packPath);
  }
  int result = Packer::kPacked;
  std::vector<Packer::Impl::PackEntry>& entries = impl_.entries;
  if (jobs <= 1) {
    // On this thread, through the one work buffer, which only grows.
    LzmaEncoder encoder;
    for (std::size_t i = 0; i < entries.size() && result == Packer::kPacked; ++i) {
      if (entries[i].record.folder()) {
        result = writeFolder(i);
        continue;
      }
      const std::unique_ptr<CoreMappedFile> file = map(i);
      if (!file) return impl_.failure;
      Compression job;
      job.data = file->data();
      job.size = file->size();
      try {
        impl_.work.reserve(std::size_t(job.size) + Packer::Impl::kEncodeSlack);
        compressInto(job, encoder, impl_.work.data(), impl_.work.capacity());
      } catch (const std::bad_alloc&) {
        job.checksum = packChecksum(job.data, job.size);
        job.code = kLzmaOutOfMemory;
      }
      result = append(i, job);
    }
  } else {
    // Files are mapped here in walk order and compressed by the workers;
    // at most four per worker are between mapping and writing. The queue is
    // declared before the workers so that they stop before it goes.
    std::deque<std::unique_ptr<InFlight>> inFlight;
    Compressors workers(jobs);
    const std::size_t window = std::size_t(jobs) * 4;
    std::size_t limit = impl_.work.capacity();
    // Folders have nothing to wait for, but their log lines come out in
    // walk order with the files': all folders before the file written next.
    std::size_t logged = 0;
    std::uint64_t mapped = 0;
    auto logFoldersBefore = [&](std::size_t end) {
      for (; logged < end; ++logged) {
        if (entries[logged].record.folder()) writeFolder(logged);
      }
    };
    auto writeOldest = [&] {
      InFlight& oldest = *inFlight.front();
      workers.wait(&oldest.job);
      logFoldersBefore(oldest.entry);
      const int code = append(oldest.entry, oldest.job);
      logged = oldest.entry + 1;
      mapped -= oldest.job.size;
      inFlight.pop_front();
      return code;
    };
    for (std::size_t i = 0; i < entries.size() && result == Packer::kPacked; ++i) {
      if (entries[i].record.folder()) continue;
      const std::uint64_t size = entries[i].record.size;
      while (!inFlight.empty() && result == Packer::kPacked &&
             (inFlight.size() >= window || mapped + size > kMaxMappedInFlight)) {
        result = writeOldest();
      }
      if (result != Packer::kPacked) break;
      std::unique_ptr<InFlight> next(new InFlight);
      next->entry = i;
      next->file = map(i);
      if (!next->file) return impl_.failure;
      next->job.data = next->file->data();
      next->job.size = next->file->size();
      limit = std::max(limit, std::size_t(next->job.size) + Packer::Impl::kEncodeSlack);
      next->job.limit = limit;
      workers.submit(&next->job);
      mapped += next->job.size;
      inFlight.push_back(std::move(next));
    }
    while (!inFlight.empty() && result == Packer::kPacked) result = writeOldest();
    if (result == Packer::kPacked) logFoldersBefore(entries.size());
  }
  if (result != Packer::kPacked) return result;

  // Zero bytes up to a multiple of 4, then the directory and the header.
  const std::uint8_t zeros[4] = {};
  const std::size_t padding = (4 - position_ % 4) % 4;
  std::vector<std::uint8_t> directory;
  for (const Packer::Impl::PackEntry& entry : entries) {
    Entry record = entry.record;
    record.name = entry.name.c_str();
    PackFormat::appendRecord(directory, record, entry.name.size());
  }
  if (position_ + padding + directory.size() > 0xFFFFFFFFull) {
    return fail(Packer::kTooLarge, packPath);
  }
  std::uint8_t header[PackFormat::kHeaderSize];
  PackFormat::writeHeader(header, packChecksum(directory.data(), directory.size()),
                          static_cast<std::uint32_t>(directory.size()));
  if (out_.write(zeros, padding) != padding ||
      out_.write(directory.data(), directory.size()) != directory.size() || !out_.rewind() ||
      out_.write(header, sizeof header) != sizeof header || !out_.close()) {
    return fail(Packer::kOutputFailed, packPath);
  }
  return Packer::kPacked;
}

}  // namespace

void Packer::Impl::fail(int code, const char* path) {
  if (failure != kPacked) return;
  failure = code;
  failedPath = path;
}

bool Packer::Impl::nameFor(const char* path, std::string& name) {
  // The walk reports source + "/" + the path below it; stripping the leading
  // ".", "/" and "\" characters as well gives the names a walk of "." from
  // inside the folder gives.
  const char* rest = path;
  if (std::strncmp(path, source.c_str(), source.size()) == 0) rest = path + source.size();
  while (*rest == '.' || *rest == '/' || *rest == '\\') ++rest;
  name.assign(rest);
  // A "\" or ":" inside a name would be a separator or a drive or stream on
  // Windows; such a pack could not be unpacked there as it was made.
  if (name.find_first_of("\\:") != std::string::npos || !PackFormat::isSafeName(name.c_str())) {
    fail(kUnsupportedName, path);
    return false;
  }
  if (PackFormat::recordLength(static_cast<std::uint32_t>(name.size())) >
      PackFormat::kMaxRecordSize) {
    fail(kTooLarge, path);
    return false;
  }
  return true;
}

void Packer::Impl::visitDirectory(const char* path) {
  if (failure != kPacked) return;
  PackEntry entry;
  if (!nameFor(path, entry.name)) return;
  entry.path = path;
  entry.record.flags = PackFormat::kFlagFolder;
  entries.push_back(std::move(entry));
}

void Packer::Impl::visitFile(const char* path, const Common::DirectoryWalker::FindRecord& record) {
  if (failure != kPacked) return;
  PackEntry entry;
  if (!nameFor(path, entry.name)) return;
  // Caught here, before any compression, rather than after the files before it.
  if (record.sizeHigh != 0) return fail(kTooLarge, path);
  if (record.sizeLow == 0) return fail(kEmptyFile, path);
  entry.path = path;
  entry.record.size = record.sizeLow;
  entries.push_back(std::move(entry));
}

int Packer::pack(const char* sourceFolder, const char* packPath, unsigned jobs,
                 PackListener* listener) {
  Impl& impl = *impl_;
  impl.entries.clear();
  impl.failure = kPacked;
  impl.failedPath.clear();
  impl.source = sourceFolder ? sourceFolder : "";
  while (impl.source.size() > 1 && (impl.source.back() == '/' || impl.source.back() == '\\')) {
    impl.source.pop_back();
  }
  if (!isDirectory(impl.source.c_str())) {
    impl.failure = kUnreadableFile;
    impl.failedPath = impl.source;
    return impl.failure;
  }
  const WideText wideSource = toWide(impl.source.c_str());
  Common::DirectoryWalker(impl).walk(wideSource.c_str());
  if (impl.failure != kPacked) return impl.failure;

  // A pack written inside the folder it packs, left from an earlier run,
  // would be truncated while it is read: it is not part of its own content.
  if (packPath != nullptr && fileExists(packPath)) {
    impl.entries.erase(std::remove_if(impl.entries.begin(), impl.entries.end(),
                                      [packPath](const Impl::PackEntry& entry) {
                                        return !entry.record.folder() &&
                                               Machine::sameFile(entry.path.c_str(), packPath);
                                      }),
                       impl.entries.end());
  }

  // Two paths that strip to the same name would unpack onto each other.
  std::vector<const std::string*> names;
  for (const Impl::PackEntry& entry : impl.entries) names.push_back(&entry.name);
  std::sort(names.begin(), names.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (*names[i] == *names[i - 1]) {
      for (const Impl::PackEntry& entry : impl.entries) {
        if (&entry.name == names[i]) impl.failedPath = entry.path;
      }
      impl.failure = kUnsupportedName;
      return impl.failure;
    }
  }

  std::uint32_t files = 0;
  std::uint64_t bytes = 0;
  for (const Impl::PackEntry& entry : impl.entries) {
    if (entry.record.folder()) continue;
    ++files;
    bytes += entry.record.size;
  }
  if (listener != nullptr) listener->onPackStart(files, bytes);

  jobs = std::min(std::min(jobs, kMaxJobs), std::max(files, 1u));
  // Only an ordinary file of ours is removed after a failure, never a
  // device or whatever else the output path named before.
  const bool removable = packPath != nullptr && (!fileExists(packPath) || Machine::isRegularFile(packPath));
  int result;
  {
    PackFile out(packPath);
    if (!out) {
      impl.failure = kOutputFailed;
      impl.failedPath = packPath ? packPath : "";
      return impl.failure;
    }
    result = PackWriter(impl, out, packPath, listener).run(jobs);
  }
  // A pack that failed half way is not left for anyone to mistake as whole.
  if (result != kPacked && removable) deleteFileUtf8(packPath);
  return result;
}

const char* Packer::failedPath() const { return impl_->failedPath.c_str(); }

unsigned Packer::defaultJobCount() {
  unsigned jobs = Machine::processorCount();
  const std::uint64_t memory = Machine::physicalMemory();
  if (memory != 0) {
    jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(memory / kMemoryPerJob, 1)));
  }
  return std::max(1u, std::min(jobs, kMaxJobs));
}
