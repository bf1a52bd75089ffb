/*
 * Builds a small pack in memory from a list of entries. File contents are appended after 16 bytes
 * reserved for the header, while the records collect in a separate directory that is placed after
 * the contents. The header is filled in last, since it holds the directory's size and checksum.
 */
#include "installer/tests/test_pack.h"

#include "pack/checksum.h"

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}

void putRecord(std::vector<std::uint8_t>& directory, const std::string& name, std::uint16_t flags,
               std::uint32_t checksum, std::uint32_t offset, std::uint32_t size) {
  // Leaves room for at least one zero and rounds up to a multiple of 4: a 3-character name takes 4
  // bytes, a 4-character name 8. The 20 added below covers the two 16-bit and four 32-bit fields.
  const std::uint32_t nameField = static_cast<std::uint32_t>(name.size()) + 1 + (3 - name.size() % 4);
  putU16(directory, 20 + nameField);
  putU16(directory, flags);
  putU32(directory, checksum);
  putU32(directory, offset);
  putU32(directory, size);
  putU32(directory, size);  // stored size: uncompressed
  directory.insert(directory.end(), name.begin(), name.end());
  directory.insert(directory.end(), nameField - name.size(), 0);
}

}  // namespace

std::vector<std::uint8_t> buildTestPack(const std::vector<TestEntry>& entries) {
  std::vector<std::uint8_t> pack(16, 0);
  std::vector<std::uint8_t> directory;
  putRecord(directory, "", 1, 0, 0, 0);
  for (const TestEntry& entry : entries) {
    if (entry.folder) {
      putRecord(directory, entry.name, 1, 0, 0, 0);
      continue;
    }
    // Taken before the insert and counted from the start of the pack, so the first file is at 16.
    const auto offset = static_cast<std::uint32_t>(pack.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.content.data());
    pack.insert(pack.end(), bytes, bytes + entry.content.size());
    putRecord(directory, entry.name, 0, packChecksum(bytes, entry.content.size()), offset,
              static_cast<std::uint32_t>(entry.content.size()));
  }
  while (pack.size() % 4 != 0) pack.push_back(0);
  pack.insert(pack.end(), directory.begin(), directory.end());
  std::vector<std::uint8_t> header;
  putU32(header, 0x5054455A);
  putU32(header, 0x00010000);
  putU32(header, packChecksum(directory.data(), directory.size()));
  putU32(header, static_cast<std::uint32_t>(directory.size()));
  // The four 4-byte values exactly cover the reserved 16 bytes.
  std::copy(header.begin(), header.end(), pack.begin());
  return pack;
}
