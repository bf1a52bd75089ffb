// Packer::pack: lists the tree, checks that a pack can hold it, then has
// the writer write it to a temporary file that replaces the pack path once
// complete.
#include "common/platform/filewriter.h"
#include "common/platform/machine.h"
#include "common/platform/name_case.h"
#include "common/platform/paths.h"
#include "common/platform/thread.h"
#include "pack/pack_output.h"
#include "pack/pack_walk.h"
#include "pack/pack_writer.h"
#include "pack/packer_impl.h"

#include <algorithm>
#include <new>

namespace {

// Address space one encoder thread may use: its match finder with a 64 MiB
// dictionary (about 680 MB), the file's mapping and its output buffer.
constexpr std::uint64_t kMemoryPerJob = 768ull << 20;
// A 32-bit process has 2 GB of address space for everything.
constexpr unsigned kMaxJobs = sizeof(void*) == 4 ? 2 : 64;

// Drops the files that are the pack itself or its temporary file, left in
// the tree by an earlier run into the same path: they would be truncated
// while they are read, and they are not part of the content.
void leaveOutThePack(std::vector<PackEntry>& entries, const std::string& packPath) {
  for (const std::string& path : {packPath, PackOutput::temporaryPath(packPath)}) {
    if (!fileExists(path.c_str())) continue;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&path](const PackEntry& entry) {
                                   return !entry.record.folder() &&
                                          Machine::sameFile(entry.path.c_str(), path.c_str());
                                 }),
                  entries.end());
  }
}

// The path of an entry whose name another entry has too on Windows, or
// null. Two paths that strip to the same name, or to names that differ only
// in letter case ("A.txt" and "a.txt", "É.txt" and "é.txt"),
// would unpack onto each other there. Raises std::bad_alloc.
const std::string* duplicateName(const std::vector<PackEntry>& entries) {
  struct Named {
    std::string folded;
    const PackEntry* entry;
  };
  std::vector<Named> sorted;
  sorted.reserve(entries.size());
  for (const PackEntry& entry : entries) {
    sorted.push_back({foldedNameCase(entry.name.c_str()), &entry});
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Named& a, const Named& b) { return a.folded < b.folded; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].folded == sorted[i - 1].folded) return &sorted[i].entry->path;
  }
  return nullptr;
}

// Notes what a failure that came as an exception stopped at: the pack
// path. Nothing raised here: without memory for the copy it stays empty.
void noteFailedPack(std::string& failedPath, const char* output) {
  try {
    failedPath = output;
  } catch (const std::bad_alloc&) {
    failedPath.clear();
  }
}

}  // namespace

void Packer::setCompressing(bool compressing) { impl_->compressing = compressing; }

void Packer::setStoredBelow(std::uint32_t bytes) { impl_->storedBelow = bytes; }

int Packer::pack(const char* sourceFolder, const char* packPath, unsigned jobs,
                 PackListener* listener) {
  std::string& failedPath = impl_->failedPath;
  failedPath.clear();
  const char* output = packPath ? packPath : "";
  try {
    return packTree(sourceFolder, output, jobs, listener);
  } catch (const FileWriter::open_error&) {
    noteFailedPack(failedPath, output);
    return kOutputFailed;
  } catch (const Thread::start_error&) {
    noteFailedPack(failedPath, output);
    return kThreadFailed;
  } catch (const std::bad_alloc&) {
    noteFailedPack(failedPath, output);
    return kOutOfMemory;
  }
}

int Packer::packTree(const char* sourceFolder, const std::string& output, unsigned jobs,
                     PackListener* listener) {
  std::string source = sourceFolder ? sourceFolder : "";
  while (source.size() > 1 && (source.back() == '/' || source.back() == '\\')) source.pop_back();
  std::vector<PackEntry> entries;
  PackFailure failure;
  std::string& failedPath = impl_->failedPath;
  if (!isDirectory(source.c_str())) {
    failedPath = source;
    return kUnreadableFile;
  }
  PackWalk walk(source, entries, failure);
  Common::DirectoryWalker(walk).walk(toWide(source.c_str()).c_str());
  if (failure.failed()) {
    failedPath = failure.path;
    return failure.code;
  }
  leaveOutThePack(entries, output);
  if (const std::string* duplicate = duplicateName(entries)) {
    failedPath = *duplicate;
    return kUnsupportedName;
  }

  std::uint32_t files = 0;
  std::uint64_t bytes = 0;
  for (const PackEntry& entry : entries) {
    if (entry.record.folder()) continue;
    ++files;
    bytes += entry.record.size;
  }
  if (listener != nullptr) listener->onPackStart(files, bytes);

  jobs = std::min(std::min(jobs, kMaxJobs), std::max(files, 1u));
  PackOutput out(output);
  const int result = PackWriter(entries, failure, out, output, listener)
                         .run(impl_->compressing ? jobs : 1, impl_->compressing,
                              impl_->storedBelow);
  if (result != kPacked) failedPath = failure.path;
  return result;
}

unsigned Packer::defaultJobCount() {
  unsigned jobs = Machine::processorCount();
  const std::uint64_t memory = Machine::physicalMemory();
  if (memory != 0) {
    jobs = static_cast<unsigned>(
        std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(memory / kMemoryPerJob, 1)));
  }
  return std::max(1u, std::min(jobs, kMaxJobs));
}
