// Unpacking a pack held in memory into the destination folder, verifying
// every file written by reading it back from the file system. The directory is
// read first; the entries then go through the pipeline of
// pack/unpack_pipeline.h, which decodes and writes on worker threads and
// reports on the calling thread as one entry after the other would.
#include "common/log.h"
#include "common/platform/machine.h"
#include "pack/checksum.h"
#include "pack/pack_format.h"
#include "pack/packer_impl.h"
#include "pack/unpack_pipeline.h"

#include <new>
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
                                const PackFormat::Header& header, const TextCopy& destination) {
  using namespace PackFormat;
  std::vector<UnpackJob> jobs;
  for (RecordIterator records(bytes, size, header); !records.atEnd();) {
    jobs.emplace_back();
    UnpackJob& job = jobs.back();
    job.offset = records.offset();
    const RecordCheck check = records.next(job.entry);
    if (check != RecordCheck::kGood) {
      // Nothing of such a record can be trusted, not even its length.
      job.kind = UnpackJob::Kind::kDamaged;
      job.refusal = describe(check);
      job.result = Packer::kWriteFailed;
      break;
    }
    const Entry& entry = job.entry;
    const bool fits = destination.empty() ? job.target.assign(entry.name)
                                          : joinSlash(job.target, destination.c_str(), entry.name);
    job.kind = entry.folder() ? UnpackJob::Kind::kFolder : UnpackJob::Kind::kFile;
    if (!isSafeName(entry.name)) {
      job.refusal = "Unsafe name %s\n";
      job.result = Packer::kWriteFailed;
    } else if (!fits) {
      job.refusal = "Path too long for %s\n";
      job.result = Packer::kWriteFailed;
    } else if (!entry.folder() && !dataInPack(entry, size, header.directorySize)) {
      job.refusal = "Data out of range for %s\n";
      job.result = Packer::kSizeMismatch;
    } else {
      job.data = bytes + entry.dataOffset;
    }
    if (job.result != 0) {
      job.kind = UnpackJob::Kind::kRefused;
      break;
    }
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
  Header header;
  switch (readHeader(bytes, size, header)) {
    case HeaderCheck::kNotAPack: return kUnpacked;
    case HeaderCheck::kTruncated:
    case HeaderCheck::kDirectoryTooLarge:
      // A pack too short for its header or directory cannot be walked at all.
      Log::write("LOG", "Damaged pack: directory of %u bytes in a pack of %u\n",
                 header.directorySize, size);
      return kWriteFailed;
    case HeaderCheck::kGood: break;
  }
  if (!directoryIntact(bytes, header)) Log::write("LOG", "Corrupt directory\n");

  try {
    std::vector<UnpackJob> jobs = readJobs(bytes, size, header, impl.destination);
    UnpackPipelineSettings settings;
    settings.workers = impl.unpackWorkers;
    if (settings.workers == 0) {
      const unsigned processors = Machine::processorCount();
      settings.workers = processors < kMaxUnpackWorkers ? processors : kMaxUnpackWorkers;
    }
    if (impl.unpackInFlight != 0) settings.budget = impl.unpackInFlight;
    settings.writeAhead = mayWriteAhead(jobs, impl.destination.c_str());
    std::size_t failed = jobs.size();
    const int result =
        runUnpackPipeline(jobs, size, impl.destination.c_str(), listener, settings, failed);
    if (result != kUnpacked && failed < jobs.size() &&
        jobs[failed].kind != UnpackJob::Kind::kDamaged)
      impl.failedPath = jobs[failed].entry.name;
    return result;
  } catch (const std::bad_alloc&) {
    // Before anything was written: the directory's jobs, or the pipeline
    // itself, could not be had.
    Log::write("LOG", "Out of memory reading the directory\n");
    impl.failedPath.clear();
    return kWriteFailed;
  }
}
