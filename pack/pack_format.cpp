/*
 * Writes and parses the pack's header and directory records, and judges whether an entry may be
 * used. A reader starts with readHeader, which locates the directory; directoryIntact and
 * RecordIterator rely on its kGood. Parsed names point into the pack's bytes, so those must
 * outlive the entries.
 */
#include "pack/pack_format.h"

#include "common/little_endian.h"
#include "common/windows_path_rule.h"
#include "pack/checksum.h"

#include <cstring>

namespace PackFormat {

std::uint32_t readU32(const std::uint8_t* p) { return LittleEndian::load32(p); }

std::uint16_t readU16(const std::uint8_t* p) { return LittleEndian::load16(p); }

void writeU32(std::uint8_t* p, std::uint32_t value) { LittleEndian::store32(p, value); }

void appendRecord(std::vector<std::uint8_t>& directory, const Entry& entry,
                  std::size_t nameLength) {
  const auto length = recordLength(static_cast<std::uint32_t>(nameLength));
  const std::size_t at = directory.size();
  // The zero fill supplies the name's terminator and padding: a 3-byte name gets an 8-byte field,
  // a record of 28.
  directory.resize(at + length, 0);
  // Taken after the resize, which may move the storage.
  std::uint8_t* p = directory.data() + at;
  LittleEndian::store16(p, static_cast<std::uint16_t>(length));
  LittleEndian::store16(p + 2, entry.flags);
  writeU32(p + 4, entry.checksum);
  writeU32(p + 8, entry.dataOffset);
  writeU32(p + 12, entry.size);
  writeU32(p + 16, entry.storedSize);
  if (nameLength > 0) std::memcpy(p + kRecordFixedSize, entry.name, nameLength);
}

void writeHeader(std::uint8_t* header, std::uint32_t directoryChecksum,
                 std::uint32_t directorySize) {
  writeU32(header, kMagic);
  writeU32(header + 4, kFormatWord);
  writeU32(header + 8, directoryChecksum);
  writeU32(header + 12, directorySize);
}

RecordCheck readRecord(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t offset,
                       Entry& entry, std::uint32_t& length) {
  // Testing offset first keeps the unsigned subtraction from wrapping.
  if (offset > size || size - offset < kRecordFixedSize) return RecordCheck::kTruncated;
  const std::uint8_t* p = bytes + offset;
  length = readU16(p);
  // A length of 0 would otherwise keep an iterator on the same record for ever.
  if (length <= kRecordFixedSize) return RecordCheck::kTooShort;
  if (length > size - offset) return RecordCheck::kTruncated;
  const auto* name = reinterpret_cast<const char*>(p + kRecordFixedSize);
  // The zero must lie within this record, or reading the name would run into the next one or past
  // the pack. Until this passes, entry is left untouched.
  if (std::memchr(name, 0, length - kRecordFixedSize) == nullptr) {
    return RecordCheck::kUnterminatedName;
  }
  entry.flags = readU16(p + 2);
  entry.checksum = readU32(p + 4);
  entry.dataOffset = readU32(p + 8);
  entry.size = readU32(p + 12);
  entry.storedSize = readU32(p + 16);
  entry.name = name;
  return RecordCheck::kGood;
}

HeaderCheck readHeader(const std::uint8_t* bytes, std::uint32_t size, Header& header) {
  header = Header();
  if (bytes == nullptr || size < 4 || readU32(bytes) != kMagic) return HeaderCheck::kNotAPack;
  if (size < kHeaderSize) return HeaderCheck::kTruncated;
  header.directoryChecksum = readU32(bytes + 8);
  header.directorySize = readU32(bytes + 12);
  // With 100 bytes the directory can take at most 84; one of 28 starts at 72.
  if (header.directorySize > size - kHeaderSize) return HeaderCheck::kDirectoryTooLarge;
  header.directoryStart = size - header.directorySize;
  return HeaderCheck::kGood;
}

bool directoryIntact(const std::uint8_t* bytes, const Header& header) {
  return packChecksum(bytes + header.directoryStart, header.directorySize) ==
         header.directoryChecksum;
}

RecordCheck RecordIterator::next(Entry& entry) {
  std::uint32_t length = 0;
  const RecordCheck check = readRecord(bytes_, size_, offset_, entry, length);
  // Cannot pass size_, since readRecord has checked length against the bytes left.
  if (check == RecordCheck::kGood) offset_ += length;
  return check;
}

bool dataInPack(const Entry& entry, std::uint32_t packSize, std::uint32_t directorySize) {
  if (directorySize > packSize || packSize - directorySize < kHeaderSize) return false;
  const std::uint32_t dataEnd = packSize - directorySize;
  // Compared by subtraction, as offset plus stored size could overflow 32 bits. If the data ends
  // at 72, an entry at 60 may store up to 12 bytes.
  return entry.dataOffset >= kHeaderSize && entry.dataOffset <= dataEnd &&
         entry.storedSize <= dataEnd - entry.dataOffset;
}

bool sizeFitsStoredBytes(const Entry& entry) {
  // A compressed entry of 5 stored bytes or fewer has no stream to expand, so it falls under the
  // equality rule too.
  if (!entry.compressed() || entry.storedSize <= kLzmaPropsSize) {
    return entry.size == entry.storedSize;
  }
  // 64 bits because the product passes 32 from 262,144 stream bytes on. 15 stored bytes leave 10
  // of stream, allowing a size up to 163,840.
  const std::uint64_t stream = entry.storedSize - kLzmaPropsSize;
  return entry.size <= stream * kMaxLzmaExpansion;
}

bool isSafeName(const char* name) { return WindowsPathRule::staysInside(name); }

}  // namespace PackFormat
