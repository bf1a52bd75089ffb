// The pack layout: a 16-byte header, the data area, zero padding to a
// multiple of 4, and the directory of entry records up to the last byte.
// All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PackFormat {

constexpr std::uint32_t kMagic = 0x5054455A;       // the bytes "ZETP"
constexpr std::uint32_t kFormatWord = 0x00010000;  // written, never examined
constexpr std::uint32_t kHeaderSize = 16;
constexpr std::uint32_t kRecordFixedSize = 20;
constexpr std::uint32_t kMaxRecordSize = 65532;  // largest multiple of 4 in 16 bits
constexpr std::uint16_t kFlagFolder = 1;
constexpr std::uint16_t kFlagCompressed = 2;
constexpr std::uint32_t kLzmaPropsSize = 5;

std::uint32_t readU32(const std::uint8_t* p);
std::uint16_t readU16(const std::uint8_t* p);
void writeU32(std::uint8_t* p, std::uint32_t value);

// The name field of a name of nameLength bytes: the name, a terminator and
// 4 - ((nameLength + 1) mod 4) more zeros, i.e. 1 to 4 of them, so that the
// field is a multiple of 4. (Packs written before this rule was followed
// have 0 to 3; readers take every record's length from its own field, so
// both read alike.)
constexpr std::uint32_t nameFieldLength(std::uint32_t nameLength) {
  return nameLength + 1 + (4 - (nameLength + 1) % 4);
}
constexpr std::uint32_t recordLength(std::uint32_t nameLength) {
  return kRecordFixedSize + nameFieldLength(nameLength);
}

// One directory record as stored.
struct Entry {
  std::uint16_t flags = 0;
  std::uint32_t checksum = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t size = 0;
  std::uint32_t storedSize = 0;
  const char* name = "";  // points into the pack for a parsed record
  bool folder() const { return (flags & kFlagFolder) != 0; }
  bool compressed() const { return (flags & kFlagCompressed) != 0; }
};

// Appends the record of entry (name of nameLength bytes) to directory.
// The caller keeps nameLength small enough for kMaxRecordSize.
void appendRecord(std::vector<std::uint8_t>& directory, const Entry& entry, std::size_t nameLength);

// Fills the 16 header bytes for a directory of directorySize bytes.
void writeHeader(std::uint8_t* header, std::uint32_t directoryChecksum,
                 std::uint32_t directorySize);

// What reading one record of a pack found.
enum class RecordCheck {
  kGood,
  kTruncated,         // fewer than 20 bytes left, or the length runs past the end
  kTooShort,          // the length does not advance past the 20 fixed bytes
  kUnterminatedName,  // no zero byte inside the name field
};

// Reads the record at offset of the pack bytes[0, size) into entry (its
// name points into bytes) and its length into length. Only the record's own
// bytes are checked here; where its data lies is checked by dataInPack.
RecordCheck readRecord(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t offset,
                       Entry& entry, std::uint32_t& length);

// What reading the header of a pack found.
enum class HeaderCheck {
  kGood,
  kNotAPack,           // fewer than 4 bytes, or they are not the magic
  kTruncated,          // the magic, but fewer bytes than a header
  kDirectoryTooLarge,  // the directory would not fit between the header and the end
};

// The header's fields and where the directory lies.
struct Header {
  std::uint32_t directoryChecksum = 0;
  std::uint32_t directorySize = 0;   // as stored, also when it does not fit
  std::uint32_t directoryStart = 0;  // pack size - directory size, when it fits
};

// Reads the header of the pack bytes[0, size) (bytes may be null when size
// is 0). The fields are filled as far as the bytes hold them; the directory
// can be walked only after kGood.
HeaderCheck readHeader(const std::uint8_t* bytes, std::uint32_t size, Header& header);

// True when the directory's checksum is the one the header records.
bool directoryIntact(const std::uint8_t* bytes, const Header& header);

// The directory's records in order, from its first byte up to the end of
// the pack, for a header that read kGood:
//   for (RecordIterator records(bytes, size, header); !records.atEnd();)
//     if (records.next(entry) != RecordCheck::kGood) break;
class RecordIterator {
 public:
  RecordIterator(const std::uint8_t* bytes, std::uint32_t size, const Header& header)
      : bytes_(bytes), size_(size), offset_(header.directoryStart) {}

  // True once the last record has been read.
  bool atEnd() const { return offset_ >= size_; }
  // Where the record that next reads starts.
  std::uint32_t offset() const { return offset_; }
  // Reads that record into entry (readRecord) and, when it is good, moves
  // to the one after it. A damaged record stays where it is: nothing of it,
  // not even its length, can be trusted.
  RecordCheck next(Entry& entry);

 private:
  const std::uint8_t* bytes_;
  std::uint32_t size_;
  std::uint32_t offset_;
};

// True when the file entry's stored bytes lie inside the data area, i.e.
// between the header and the directory of a pack of packSize bytes.
bool dataInPack(const Entry& entry, std::uint32_t packSize, std::uint32_t directorySize);

// A compressed entry's size can be at most this many times the length of
// its stream (the stored bytes after the properties block). Each of the
// range coder's decisions costs at least 0.022 bits (11-bit probabilities
// that adapt by 1/32), and the cheapest bytes, a repeated match of the
// longest length (273), take 14 decisions: about 7,100 bytes per stream
// byte at most. The bound leaves more than twice that.
constexpr std::uint32_t kMaxLzmaExpansion = 16384;

// True when the entry's stored bytes can hold its size: an uncompressed
// entry stores exactly its size, a compressed one (more than the 5
// properties bytes) at most kMaxLzmaExpansion bytes per stream byte. A
// reader refuses any other entry before it reserves memory for it.
bool sizeFitsStoredBytes(const Entry& entry);

// True when the name may be joined to a destination: Windows' path rule
// (common/windows_path_rule.h) finds that it stays inside (not absolute, no
// ":", no component of dots and spaces only). The root's empty name is safe.
bool isSafeName(const char* name);

}  // namespace PackFormat
