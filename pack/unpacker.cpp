// Unpacking a pack held in memory into the destination folder, verifying
// every file written through a read-only mapping of it. The directory is
// read first; the entries then go through the pipeline of
// pack/unpack_pipeline.h, which decodes and writes on worker threads and
// reports on the calling thread as one entry after the other would.
#include "common/log.h"
#include "common/platform/machine.h"
#include "pack/checksum.h"
#include "pack/pack_format.h"
#include "pack/packer_impl.h"
#include "pack/unpack_pipeline.h"

#include <vector>

namespace {

using PackFormat::Entry;
using PackFormat::RecordCheck;

// Workers of the default count: one per processor, at most this many.
constexpr unsigned kMaxUnpackWorkers = 8;

const char* describe(RecordCheck check) {
  switch (check) {
    case RecordCheck::kTruncated: return "runs past the end of the pack";
    case RecordCheck::kTooShort: return "is shorter than its fixed fields";
    case RecordCheck::kUnterminatedName: return "has no name terminator";
    case RecordCheck::kGood: break;
  }
  return "is damaged";
}

// The directory's records as jobs, up to and including the first that
// cannot be read or is refused before anything is done with it.
std::vector<UnpackJob> readJobs(const std::uint8_t* bytes, std::uint32_t size,
                                std::uint32_t directoryStart, const TextCopy& destination) {
  using namespace PackFormat;
  const std::uint32_t directorySize = size - directoryStart;
  std::vector<UnpackJob> jobs;
  std::uint32_t offset = directoryStart;
  while (offset < size) {
    jobs.emplace_back();
    UnpackJob& job = jobs.back();
    job.offset = offset;
    std::uint32_t length = 0;
    const RecordCheck check = readRecord(bytes, size, offset, job.entry, length);
    if (check != RecordCheck::kGood) {
      // Nothing of such a record can be trusted, not even its length.
      job.kind = UnpackJob::Kind::kDamaged;
      job.refusal = describe(check);
      job.refusedResult = Packer::kWriteFailed;
      break;
    }
    const Entry& entry = job.entry;
    const bool fits = destination.empty()
                          ? job.target.assign(entry.name)
                          : joinSlash(job.target, destination.c_str(), entry.name);
    job.kind = entry.folder() ? UnpackJob::Kind::kFolder : UnpackJob::Kind::kFile;
    if (!isSafeName(entry.name)) {
      job.refusal = "Unsafe name %s\n";
      job.refusedResult = Packer::kWriteFailed;
    } else if (!fits) {
      job.refusal = "Path too long for %s\n";
      job.refusedResult = Packer::kWriteFailed;
    } else if (!entry.folder() && !dataInPack(entry, size, directorySize)) {
      job.refusal = "Data out of range for %s\n";
      job.refusedResult = Packer::kSizeMismatch;
    } else {
      job.data = bytes + entry.dataOffset;
    }
    if (job.refusedResult != 0) {
      job.kind = UnpackJob::Kind::kRefused;
      break;
    }
    offset += length;
  }
  return jobs;
}

}  // namespace

void Packer::setUnpackWorkers(unsigned count, std::size_t inFlightBytes) {
  impl_->unpackWorkers = count;
  impl_->unpackInFlight = inFlightBytes;
}

int Packer::unpack(Listener* listener, std::uint32_t size, const std::uint8_t* bytes) {
  using namespace PackFormat;
  Impl& impl = *impl_;
  impl.failedPath.clear();
  if (bytes == nullptr || size < 4 || readU32(bytes) != kMagic) return kUnpacked;
  // A pack too short for its header or directory cannot be walked at all.
  if (size < kHeaderSize || readU32(bytes + 12) > size - kHeaderSize) {
    Log::write("LOG", "Damaged pack: directory of %u bytes in a pack of %u\n",
               size >= kHeaderSize ? readU32(bytes + 12) : 0u, size);
    return kWriteFailed;
  }
  const std::uint32_t directorySize = readU32(bytes + 12);
  const std::uint32_t directoryStart = size - directorySize;
  if (packChecksum(bytes + directoryStart, directorySize) != readU32(bytes + 8)) {
    Log::write("LOG", "Corrupt directory\n");
  }

  std::vector<UnpackJob> jobs = readJobs(bytes, size, directoryStart, impl.destination);
  UnpackPipelineSettings settings;
  settings.workers = impl.unpackWorkers;
  if (settings.workers == 0) {
    const unsigned processors = Machine::processorCount();
    settings.workers = processors < kMaxUnpackWorkers ? processors : kMaxUnpackWorkers;
  }
  if (impl.unpackInFlight != 0) settings.budget = impl.unpackInFlight;
  settings.writeAhead = targetsAreDistinct(jobs);
  std::size_t failed = jobs.size();
  const int result =
      runUnpackPipeline(jobs, size, impl.destination.c_str(), listener, settings, failed);
  if (result != kUnpacked && failed < jobs.size() && jobs[failed].kind != UnpackJob::Kind::kDamaged)
    impl.failedPath = jobs[failed].entry.name;
  return result;
}
