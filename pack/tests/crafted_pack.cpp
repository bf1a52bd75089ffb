/*
 * Builds packs in memory for tests: bytes for each file are appended after an empty header while
 * matching records gather in a separate directory, which is joined on at the end. The header is
 * filled in last, because the directory's size and checksum are known only then. Tests may then
 * edit the bytes, using directoryStart to find the records and resealDirectory to make the
 * checksum match again.
 */
#include "pack/tests/crafted_pack.h"

#include "pack/checksum.h"
#include "pack/lzma_codec.h"
#include "pack/pack_format.h"

#include <stdexcept>

CraftedEntry folderEntry(const std::string& name) {
  CraftedEntry e;
  e.name = name;
  e.folder = true;
  return e;
}

CraftedEntry fileEntry(const std::string& name, const std::string& content, bool compress) {
  CraftedEntry e;
  e.name = name;
  e.content = content;
  e.compress = compress;
  return e;
}

std::vector<std::uint8_t> craftPack(const std::vector<CraftedEntry>& entries) {
  using namespace PackFormat;
  std::vector<std::uint8_t> pack(kHeaderSize, 0);
  std::vector<std::uint8_t> directory;
  for (const CraftedEntry& e : entries) {
    Entry record;
    record.name = e.name.c_str();
    if (e.folder) {
      record.flags = kFlagFolder;
    } else {
      const auto* data = reinterpret_cast<const std::uint8_t*>(e.content.data());
      std::vector<std::uint8_t> stored(data, data + e.content.size());
      if (e.compress) {
        // LZMA output can be longer than short or random input, so the buffer gets spare room and
        // is cut to the written length below.
        stored.resize(e.content.size() + 1029);
        std::size_t written = 0;
        // One encoder for all tests: setting up its match finder is costly.
        static LzmaEncoder encoder;
        if (encoder.encode(data, e.content.size(), stored.data(), stored.size(), written) != 0) {
          throw std::runtime_error("test data does not compress");
        }
        stored.resize(written);
        record.flags = kFlagCompressed;
      }
      // Taken over the unpacked content, so compressing an entry does not change its checksum.
      record.checksum = packChecksum(data, e.content.size());
      // Read before the insert below, so it is where this entry's data begins; the first file gets
      // kHeaderSize.
      record.dataOffset = static_cast<std::uint32_t>(pack.size());
      record.size = static_cast<std::uint32_t>(e.content.size());
      record.storedSize = static_cast<std::uint32_t>(stored.size());
      pack.insert(pack.end(), stored.begin(), stored.end());
    }
    // Replacements come last and change only the record: the data already laid down stays as it
    // was, so the two can disagree.
    if (e.flags) record.flags = *e.flags;
    if (e.checksum) record.checksum = *e.checksum;
    if (e.dataOffset) record.dataOffset = *e.dataOffset;
    if (e.size) record.size = *e.size;
    if (e.storedSize) record.storedSize = *e.storedSize;
    appendRecord(directory, record, e.name.size());
  }
  while (pack.size() % 4 != 0) pack.push_back(0);
  // The directory starts on a multiple of four: data ending at 21 is padded to 24.
  pack.insert(pack.end(), directory.begin(), directory.end());
  writeHeader(pack.data(), packChecksum(directory.data(), directory.size()),
              static_cast<std::uint32_t>(directory.size()));
  return pack;
}

std::uint32_t directoryStart(const std::vector<std::uint8_t>& pack) {
  // An 84-byte pack whose size field holds 60 gives 24. A field larger than the pack would wrap
  // around.
  return static_cast<std::uint32_t>(pack.size()) - PackFormat::readU32(pack.data() + 12);
}

void resealDirectory(std::vector<std::uint8_t>& pack) {
  // With such a size field there is no directory range to sum, so the pack is left unchanged.
  if (PackFormat::readU32(pack.data() + 12) > pack.size()) return;
  const std::uint32_t start = directoryStart(pack);
  PackFormat::writeU32(pack.data() + 8, packChecksum(pack.data() + start, pack.size() - start));
}

std::string bytesToString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void RecordingListener::onFile(const char* destination, const char* name) {
  calls.push_back(std::string("F ") + destination + "|" + name);
}
void RecordingListener::onDirectory(const char* destination, const char* relativePath) {
  calls.push_back(std::string("D ") + destination + "|" + relativePath);
}
void RecordingListener::onProgress(std::uint32_t position, std::uint32_t packSize) {
  calls.push_back("P " + std::to_string(position) + "/" + std::to_string(packSize));
}
