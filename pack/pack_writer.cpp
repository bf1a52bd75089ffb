#include "pack/pack_writer.h"

#include "common/log.h"
#include "common/mappedfile.h"
#include "common/platform/filemapping.h"
#include "pack/checksum.h"
#include "pack/compressors.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>

namespace {

using PackFormat::Entry;

// Bytes of mapped files waiting for a worker or for their write, beyond the
// first: bounded so that big files do not exhaust the address space.
constexpr std::uint64_t kMaxMappedInFlight = sizeof(void*) == 4 ? (256ull << 20) : (4ull << 30);

// Maps the entry's file; null (and the failure set) when it cannot.
std::unique_ptr<CoreMappedFile> mapFile(const PackEntry& entry, PackFailure& failure) {
  try {
    return std::unique_ptr<CoreMappedFile>(new CoreMappedFile(entry.path.c_str()));
  } catch (const FileMapping::zero_sized_file_error&) {
    failure.set(Packer::kEmptyFile, entry.path);
  } catch (const zet::exception&) {
    failure.set(Packer::kUnreadableFile, entry.path);
  } catch (const std::bad_alloc&) {
    failure.set(Packer::kUnreadableFile, entry.path);
  }
  return nullptr;
}

// A file between its mapping and its write.
struct InFlight {
  std::size_t entry = 0;
  std::unique_ptr<CoreMappedFile> file;
  Compression job;
};

}  // namespace

void PackWriter::logFolder(std::size_t index) {
  Log::write("LOG", "%s\t<DIR>\n", entries_[index].name.c_str());
}

int PackWriter::append(std::size_t index, const Compression& job) {
  PackEntry& entry = entries_[index];
  const std::uint8_t* bytes = job.stored;
  std::size_t count = job.storedSize;
  Packer::Storage how = Packer::Storage::kCompressed;
  if (job.code != 0) {
    if (!job.store) {
      Log::write("LOG", "Unable to compress %s - %d. Writing file uncompressed\n",
                 entry.path.c_str(), job.code);
    }
    bytes = job.data;
    count = job.size;
    how = job.code == kLzmaOutOfMemory ? Packer::Storage::kOutOfMemory
                                       : Packer::Storage::kUncompressed;
  }
  if (position_ + count > 0xFFFFFFFFull) return failure_.set(Packer::kTooLarge, entry.path);
  const std::uint64_t written = out_.write(bytes, count);
  if (written != count) {
    Log::write("LOG", "%s had a problem. %u bytes, but %u written\n", entry.path.c_str(),
               static_cast<unsigned>(job.size), static_cast<unsigned>(written));
    return failure_.set(Packer::kOutputFailed, packPath_);
  }
  Entry& record = entry.record;
  record.flags = how == Packer::Storage::kCompressed ? PackFormat::kFlagCompressed : 0;
  record.checksum = job.checksum;
  record.dataOffset = static_cast<std::uint32_t>(position_);
  record.size = job.size;
  record.storedSize = static_cast<std::uint32_t>(count);
  position_ += count;
  Log::write("LOG", "%s\t%u bytes (%u)\n", entry.name.c_str(), static_cast<unsigned>(job.size),
             static_cast<unsigned>(count));
  if (listener_ != nullptr) {
    listener_->onFilePacked(entry.name.c_str(), job.size, record.storedSize, how);
  }
  return Packer::kPacked;
}

int PackWriter::writeOnThisThread() {
  // Through the one work buffer, which grows to the limit.
  LzmaEncoder encoder;
  std::size_t limit = kFirstOutputLimit;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].record.folder()) {
      logFolder(i);
      continue;
    }
    const std::unique_ptr<CoreMappedFile> file = mapFile(entries_[i], failure_);
    if (!file) return failure_.code;
    Compression job;
    job.data = file->data();
    job.size = file->size();
    limit = nextOutputLimit(limit, job.size);
    job.limit = limit;
    job.store = !compressing_ || job.size < storedBelow_;
    compressIn(job, encoder, work_);
    const int result = append(i, job);
    if (result != Packer::kPacked) return result;
  }
  return Packer::kPacked;
}

int PackWriter::writeWithWorkers(unsigned jobs) {
  // Files are mapped here in walk order and compressed by the workers; at
  // most four per worker are between mapping and writing. The queue is
  // declared before the workers so that they stop before it goes, also
  // when an exception leaves here.
  std::deque<std::unique_ptr<InFlight>> inFlight;
  Compressors workers(jobs);
  const std::size_t window = std::size_t(jobs) * 4;
  std::size_t limit = kFirstOutputLimit;
  // Folders have nothing to wait for, but their log lines come out in walk
  // order with the files': all folders before the file written next.
  std::size_t logged = 0;
  std::uint64_t mapped = 0;
  auto logFoldersBefore = [&](std::size_t end) {
    for (; logged < end; ++logged) {
      if (entries_[logged].record.folder()) logFolder(logged);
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
  int result = Packer::kPacked;
  for (std::size_t i = 0; i < entries_.size() && result == Packer::kPacked; ++i) {
    if (entries_[i].record.folder()) continue;
    const std::uint64_t size = entries_[i].record.size;
    while (!inFlight.empty() && result == Packer::kPacked &&
           (inFlight.size() >= window || mapped + size > kMaxMappedInFlight)) {
      result = writeOldest();
    }
    if (result != Packer::kPacked) break;
    std::unique_ptr<InFlight> next(new InFlight);
    next->entry = i;
    next->file = mapFile(entries_[i], failure_);
    if (!next->file) return failure_.code;
    next->job.data = next->file->data();
    next->job.size = next->file->size();
    limit = nextOutputLimit(limit, next->job.size);
    next->job.limit = limit;
    next->job.store = next->job.size < storedBelow_;
    // In the queue before a worker can see it, so that it outlives the
    // workers should the submission fail.
    inFlight.push_back(std::move(next));
    workers.submit(&inFlight.back()->job);
    mapped += inFlight.back()->job.size;
  }
  while (!inFlight.empty() && result == Packer::kPacked) result = writeOldest();
  if (result == Packer::kPacked) logFoldersBefore(entries_.size());
  return result;
}

int PackWriter::writeDirectoryAndHeader() {
  // Zero bytes up to a multiple of 4, then the directory and the header.
  const std::uint8_t zeros[4] = {};
  const std::size_t padding = (4 - position_ % 4) % 4;
  std::vector<std::uint8_t> directory;
  for (const PackEntry& entry : entries_) {
    Entry record = entry.record;
    record.name = entry.name.c_str();
    PackFormat::appendRecord(directory, record, entry.name.size());
  }
  if (position_ + padding + directory.size() > 0xFFFFFFFFull) {
    return failure_.set(Packer::kTooLarge, packPath_);
  }
  std::uint8_t header[PackFormat::kHeaderSize];
  PackFormat::writeHeader(header, packChecksum(directory.data(), directory.size()),
                          static_cast<std::uint32_t>(directory.size()));
  if (out_.write(zeros, padding) != padding ||
      out_.write(directory.data(), directory.size()) != directory.size() ||
      !out_.complete(header, sizeof header)) {
    return failure_.set(Packer::kOutputFailed, packPath_);
  }
  return Packer::kPacked;
}

int PackWriter::run(unsigned jobs, bool compressing, std::uint32_t storedBelow) {
  compressing_ = compressing;
  storedBelow_ = storedBelow;
  // Placeholder for the header, so that the first data offset is 16.
  const std::uint8_t placeholder[PackFormat::kHeaderSize] = {};
  if (out_.write(placeholder, sizeof placeholder) != sizeof placeholder) {
    return failure_.set(Packer::kOutputFailed, packPath_);
  }
  const int result = jobs <= 1 ? writeOnThisThread() : writeWithWorkers(jobs);
  if (result != Packer::kPacked) return result;
  return writeDirectoryAndHeader();
}
