// Unpacking a pack held in memory into the destination folder, verifying
// every file written through a read-only mapping of it.
#include "common/log.h"
#include "common/mappedfile.h"
#include "common/platform/filewriter.h"
#include "common/platform/paths.h"
#include "pack/checksum.h"
#include "pack/lzma_decoder.h"
#include "pack/pack_format.h"
#include "pack/packer_impl.h"

#include <new>

namespace {

using PackFormat::Entry;
using PackFormat::RecordCheck;

// The target buffer of an entry: 259 bytes of UTF-8 and a terminator.
using TargetPath = FixedText<char, 260>;

// Reports a created folder relative to the destination: the longest common
// leading run with the destination is dropped, then one separator.
void reportFolder(Packer::Listener* listener, const char* destination, const char* folder) {
  if (listener == nullptr) return;
  std::size_t i = 0;
  while (destination[i] != 0 && destination[i] == folder[i]) ++i;
  if (folder[i] == '/' || folder[i] == '\\') ++i;
  listener->onDirectory(destination, folder + i);
}

// Creates the folder and every missing ancestor, reporting those created.
// Only "/" separates here. Failures (the folder exists, a drive prefix such
// as "C:", refused) are ignored: a file inside then fails to be written.
void createFolders(Packer::Listener* listener, const char* destination, const TargetPath& target) {
  TargetPath prefix;
  for (std::size_t i = 0; i < target.length(); ++i) {
    if (target[i] != '/' || i == 0) continue;
    prefix.assign(target.c_str(), i);
    if (createFolder(prefix.c_str())) reportFolder(listener, destination, prefix.c_str());
  }
  if (createFolder(target.c_str())) reportFolder(listener, destination, target.c_str());
}

// Decodes or takes the entry's bytes, writes them to the target and verifies
// the written file. Returns a Result; every failure is logged here.
int unpackFile(Packer::Impl& impl, Packer::Listener* listener, const std::uint8_t* pack,
               const Entry& entry, const TargetPath& target) {
  // A size the stored bytes cannot hold is refused before any buffer is
  // reserved for it: a damaged record claiming 4 GiB costs nothing.
  if (!PackFormat::sizeFitsStoredBytes(entry)) {
    Log::write("LOG", "Size mismatch for %s\n", entry.name);
    return Packer::kSizeMismatch;
  }
  const std::uint8_t* data = pack + entry.dataOffset;
  if (entry.compressed() && entry.storedSize > PackFormat::kLzmaPropsSize) {
    if (!impl.work.reserve(entry.size)) {
      Log::write("LOG", "Error writing file %s\n", entry.name);
      return Packer::kWriteFailed;
    }
    if (!lzmaDecode(data, entry.storedSize, impl.work.data(), entry.size)) {
      Log::write("LOG", "Size mismatch for %s\n", entry.name);
      return Packer::kSizeMismatch;
    }
    data = impl.work.data();
  }
  try {
    {
      FileWriter writer(target.c_str());
      // The count is not examined: the verification catches a short write.
      writer.write(data, entry.size);
      if (listener != nullptr) listener->onFile(impl.destination.c_str(), entry.name);
    }
    CoreMappedFile written(target.c_str());
    if (packChecksum(written.data(), written.size()) != entry.checksum) {
      Log::write("LOG", "CRC mismatch for %s\n", entry.name);
      return Packer::kCrcMismatch;
    }
    return Packer::kUnpacked;
  } catch (const zet::exception&) {
  } catch (const std::bad_alloc&) {
  }
  Log::write("LOG", "Error writing file %s\n", entry.name);
  return Packer::kWriteFailed;
}

const char* describe(RecordCheck check) {
  switch (check) {
    case RecordCheck::kTruncated: return "runs past the end of the pack";
    case RecordCheck::kTooShort: return "is shorter than its fixed fields";
    case RecordCheck::kUnterminatedName: return "has no name terminator";
    case RecordCheck::kGood: break;
  }
  return "is damaged";
}

}  // namespace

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

  const char* destination = impl.destination.c_str();
  int result = kUnpacked;
  std::uint32_t total = 0;
  std::uint32_t offset = directoryStart;
  while (result == kUnpacked && offset < size) {
    Entry entry;
    std::uint32_t length = 0;
    const RecordCheck check = readRecord(bytes, size, offset, entry, length);
    if (check != RecordCheck::kGood) {
      // Nothing of such a record can be trusted, not even its length.
      Log::write("LOG", "Damaged record at offset %u: it %s\n", offset, describe(check));
      return kWriteFailed;
    }
    Log::write("LOG", "Unpacking - %s\n", entry.name);

    TargetPath target;
    const bool fits = impl.destination.empty() ? target.assign(entry.name)
                                               : joinSlash(target, destination, entry.name);
    if (!isSafeName(entry.name)) {
      Log::write("LOG", "Unsafe name %s\n", entry.name);
      result = kWriteFailed;
    } else if (!fits) {
      Log::write("LOG", "Path too long for %s\n", entry.name);
      result = kWriteFailed;
    } else if (entry.folder()) {
      if (!fileExists(target.c_str())) createFolders(listener, destination, target);
    } else if (!dataInPack(entry, size, directorySize)) {
      Log::write("LOG", "Data out of range for %s\n", entry.name);
      result = kSizeMismatch;
    } else {
      result = unpackFile(impl, listener, bytes, entry, target);
    }
    // Folders count 0, whatever a damaged record claims as their stored size.
    if (!entry.folder()) total += entry.storedSize;
    if (listener != nullptr) listener->onProgress(total, size);
    if (result != kUnpacked) impl.failedPath = entry.name;
    offset += length;
  }
  return result;
}
