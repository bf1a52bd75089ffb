#include "common/platform/paths.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace PackFormat;

TEST(PackFormat, RecordLengthsAndNamePadding) {
  // The name field is the name, a zero byte and 4 - ((length + 1) mod 4)
  // more zeros: 1 to 4 of them. Rows 0, 8 and 11 are the format's worked
  // examples (root record 24; 8 characters: field 12, record 32; 11
  // characters: field 16, record 36); the others follow the rule as written
  // ('bin' 3, 'big.bin' 7, 'data/config.dat' 15 get 4 padding zeros).
  struct Case {
    std::uint32_t nameLength, field, record;
  };
  const Case cases[] = {{0, 4, 24},  {1, 4, 24},   {3, 8, 28},   {4, 8, 28},  {7, 12, 32},
                        {8, 12, 32}, {11, 16, 36}, {12, 16, 36}, {15, 20, 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(nameFieldLength(c.nameLength), c.field) << c.nameLength;
    EXPECT_EQ(recordLength(c.nameLength), c.record) << c.nameLength;
  }
}

TEST(PackFormat, RecordBytes) {
  std::vector<std::uint8_t> directory;
  Entry root;
  root.flags = kFlagFolder;
  appendRecord(directory, root, 0);
  Entry file;
  file.flags = kFlagCompressed;
  file.checksum = 0x11223344;
  file.dataOffset = 16;
  file.size = 30;
  file.storedSize = 41;
  file.name = "init.dat";
  appendRecord(directory, file, 8);
  ASSERT_EQ(directory.size(), 56u);
  const std::uint8_t expectRoot[24] = {24, 0, 1, 0};
  EXPECT_EQ(std::memcmp(directory.data(), expectRoot, 24), 0);
  const std::uint8_t expectFile[32] = {32,  0,   2,   0,   0x44, 0x33, 0x22, 0x11, 16, 0,   0,
                                       0,   30,  0,   0,   0,    41,   0,    0,    0,  'i', 'n',
                                       'i', 't', '.', 'd', 'a',  't',  0,    0,    0,  0};
  EXPECT_EQ(std::memcmp(directory.data() + 24, expectFile, 32), 0);

  Entry read;
  std::uint32_t length = 0;
  ASSERT_EQ(readRecord(directory.data(), 56, 24, read, length), RecordCheck::kGood);
  EXPECT_EQ(length, 32u);
  EXPECT_STREQ(read.name, "init.dat");
  EXPECT_EQ(read.storedSize, 41u);
  EXPECT_TRUE(read.compressed());
  EXPECT_FALSE(read.folder());
}

TEST(PackFormat, DamagedRecordsAreRecognised) {
  // A 24-byte root record, with its length field and name edited per case.
  struct Case {
    const char* what;
    std::uint16_t length;
    std::uint32_t available;
    bool nameTerminated;
    RecordCheck expected;
  };
  const Case cases[] = {
      {"fewer than 20 bytes left", 24, 19, true, RecordCheck::kTruncated},
      {"length past the end", 28, 24, true, RecordCheck::kTruncated},
      {"length 0", 0, 24, true, RecordCheck::kTooShort},
      {"length 20: no name field", 20, 24, true, RecordCheck::kTooShort},
      {"name without terminator", 24, 24, false, RecordCheck::kUnterminatedName},
      {"intact", 24, 24, true, RecordCheck::kGood},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(24, 0);
    bytes[0] = static_cast<std::uint8_t>(c.length);
    bytes[1] = static_cast<std::uint8_t>(c.length >> 8);
    bytes[2] = 1;
    if (!c.nameTerminated) std::memset(bytes.data() + 20, 'x', 4);
    Entry e;
    std::uint32_t length = 0;
    EXPECT_EQ(readRecord(bytes.data(), c.available, 0, e, length), c.expected) << c.what;
  }
}

// The worked example's layout: a 116-byte pack, the directory's 56 bytes at
// offset 60 (the root's record of 24 bytes, then a 32-byte file record).
std::vector<std::uint8_t> workedExample() {
  std::vector<std::uint8_t> pack(116, 0);
  std::vector<std::uint8_t> directory;
  Entry root;
  root.flags = kFlagFolder;
  appendRecord(directory, root, 0);
  Entry file;
  file.flags = kFlagCompressed;
  file.dataOffset = 16;
  file.size = 30;
  file.storedSize = 41;
  file.name = "init.dat";
  appendRecord(directory, file, 8);
  std::memcpy(pack.data() + 60, directory.data(), directory.size());
  writeHeader(pack.data(), 0x12345678, 56);
  return pack;
}

TEST(PackFormat, HeaderReading) {
  const std::vector<std::uint8_t> good = workedExample();
  Header header;
  ASSERT_EQ(readHeader(good.data(), 116, header), HeaderCheck::kGood);
  EXPECT_EQ(header.directorySize, 56u);
  EXPECT_EQ(header.directoryStart, 60u);
  EXPECT_EQ(header.directoryChecksum, 0x12345678u);
  EXPECT_FALSE(directoryIntact(good.data(), header));

  std::vector<std::uint8_t> wrongMagic = good;
  wrongMagic[3] = 'Q';
  std::vector<std::uint8_t> tooLarge = good;
  writeU32(tooLarge.data() + 12, 101);  // 116 - 16 + 1
  std::vector<std::uint8_t> fillsAll = good;
  writeU32(fillsAll.data() + 12, 100);
  const struct {
    const char* what;
    const std::uint8_t* bytes;
    std::uint32_t size;
    HeaderCheck expected;
    std::uint32_t directorySize;
  } cases[] = {
      {"no bytes", nullptr, 0, HeaderCheck::kNotAPack, 0},
      {"three bytes of the magic", good.data(), 3, HeaderCheck::kNotAPack, 0},
      {"another magic", wrongMagic.data(), 116, HeaderCheck::kNotAPack, 0},
      {"the magic and 11 bytes", good.data(), 15, HeaderCheck::kTruncated, 0},
      {"a directory past the header", tooLarge.data(), 116, HeaderCheck::kDirectoryTooLarge, 101},
      {"a directory right after the header", fillsAll.data(), 116, HeaderCheck::kGood, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readHeader(c.bytes, c.size, header), c.expected) << c.what;
    EXPECT_EQ(header.directorySize, c.directorySize) << c.what;
  }
}

TEST(PackFormat, RecordIteratorWalksToTheEndAndStopsAtADamagedRecord) {
  std::vector<std::uint8_t> pack = workedExample();
  Header header;
  ASSERT_EQ(readHeader(pack.data(), 116, header), HeaderCheck::kGood);
  Entry entry;
  RecordIterator records(pack.data(), 116, header);
  ASSERT_FALSE(records.atEnd());
  EXPECT_EQ(records.offset(), 60u);
  ASSERT_EQ(records.next(entry), RecordCheck::kGood);
  EXPECT_TRUE(entry.folder());
  EXPECT_EQ(records.offset(), 84u);
  ASSERT_EQ(records.next(entry), RecordCheck::kGood);
  EXPECT_STREQ(entry.name, "init.dat");
  EXPECT_TRUE(records.atEnd());

  // The second record's length made 40: it runs past the end, and the
  // iterator stays on it.
  pack[84] = 40;
  RecordIterator damaged(pack.data(), 116, header);
  ASSERT_EQ(damaged.next(entry), RecordCheck::kGood);
  EXPECT_EQ(damaged.next(entry), RecordCheck::kTruncated);
  EXPECT_EQ(damaged.offset(), 84u);
  EXPECT_FALSE(damaged.atEnd());
}

TEST(PackFormat, DataMustLieBetweenHeaderAndDirectory) {
  // A pack of 100 bytes with a 24-byte directory: data area [16, 76).
  struct Case {
    std::uint32_t offset, stored;
    bool inside;
  };
  const Case cases[] = {{16, 60, true},          {16, 61, false}, {15, 1, false},
                        {76, 0, true},           {77, 0, false},  {0xFFFFFFF0u, 0x20, false},
                        {20, 0xFFFFFFF0u, false}};
  for (const Case& c : cases) {
    Entry e;
    e.dataOffset = c.offset;
    e.storedSize = c.stored;
    EXPECT_EQ(dataInPack(e, 100, 24), c.inside) << c.offset << "+" << c.stored;
  }
}

// Packs written out byte by byte from the layout. Checksums are the pack
// checksum (CRC-32 table loop, register started at the length, no final
// inversion), worked out apart from the code.

// One 30-byte file under an 8-character name whose data is stored as LZMA
// in 41 bytes: the format's worked example of a 116-byte pack. The text
// repeats no byte pair and no byte twice in a row, so an encoder can only
// code literals; the 36-byte stream is that literal coding (the range
// coder's bits for each byte with the initial probabilities, then the
// 5-byte flush), derived by hand and checked with another LZMA decoder.
const char kInitDatContent[] = "The quick brown fox jumps 42.\n";
const std::uint8_t kInitDatPack[116] = {
    // header: "ZETP", format word, directory checksum, directory size 56
    'Z', 'E', 'T', 'P', 0x00, 0x00, 0x01, 0x00, 0x7F, 0x43, 0x7F, 0xEE, 0x38, 0x00, 0x00, 0x00,
    // 16: properties block 5D, dictionary 0x04000000
    0x5D, 0x00, 0x00, 0x00, 0x04,
    // 21: the stream, 36 bytes
    0x00, 0x2A, 0x1A, 0x08, 0xA2, 0x03, 0x25, 0x66, 0xF1, 0x4B, 0x78, 0xC5, 0xA2, 0x05, 0xFF, 0x2E,
    0xE6, 0xD9, 0xD2, 0x20, 0x1A, 0xAD, 0x34, 0xF8, 0xE2, 0x1D, 0xE8, 0x41, 0x24, 0x22, 0xFA, 0xCC,
    0xF9, 0x04, 0x00, 0x00,
    // 57: padding to 60
    0x00, 0x00, 0x00,
    // 60: root record: length 24, flags 1 (folder), four zero numbers, name field of 4 zeros
    0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 84: file record: length 32, flags 2 (compressed), checksum 0xE20E8E27, offset 16,
    // size 30, stored size 41, "init.dat" and 4 zeros
    0x20, 0x00, 0x02, 0x00, 0x27, 0x8E, 0x0E, 0xE2, 0x10, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00,
    0x29, 0x00, 0x00, 0x00, 'i', 'n', 'i', 't', '.', 'd', 'a', 't', 0x00, 0x00, 0x00, 0x00};

// A root folder and the 5-byte file "12345" stored uncompressed under an
// 11-character name, whose name field is 16 bytes (terminator and 4 zeros).
const std::uint8_t kStoredPack[84] = {
    'Z', 'E', 'T', 'P', 0x00, 0x00, 0x01, 0x00, 0x4F, 0xD6, 0x70, 0x3F, 0x3C, 0x00, 0x00, 0x00,
    // 16: the file's bytes, then padding to 24
    '1', '2', '3', '4', '5', 0x00, 0x00, 0x00,
    // 24: root record
    0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 48: file record: length 36, flags 0, checksum 0xC5374271, offset 16, size 5, stored 5
    0x24, 0x00, 0x00, 0x00, 0x71, 0x42, 0x37, 0xC5, 0x10, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 0x00, 0x00, 0x00,
    0x00, 0x00};

// The same pack as packers before the padding fix wrote it: 0 to 3 zeros
// after the terminator, so the 11-character name's field is 12 bytes and
// its record 32.
const std::uint8_t kOldPaddingPack[80] = {
    'Z',  'E',  'T',  'P',  0x00, 0x00, 0x01, 0x00, 0xE0, 0x35, 0xA2, 0x53, 0x38, 0x00, 0x00, 0x00,
    '1',  '2',  '3',  '4',  '5',  0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x20, 0x00, 0x00, 0x00, 0x71, 0x42, 0x37, 0xC5, 0x10, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k',  0x00};

template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const std::uint8_t (&bytes)[N]) {
  return std::vector<std::uint8_t>(bytes, bytes + N);
}

TEST(PackFormat, ThePackerWritesTheWorkedExampleByteForByte) {
  TempDir dir;
  makeFolder(dir / "src");
  writeFile(dir / "src/init.dat", kInitDatContent);
  Packer packer;
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "init.pack").c_str(), 1, nullptr),
            Packer::kPacked);
  EXPECT_EQ(toBytes(readFile(dir / "init.pack")), bytesOf(kInitDatPack));

  Packer unpacker;
  unpacker.setDestination((dir / "out").c_str());
  ASSERT_EQ(unpacker.unpack(nullptr, sizeof kInitDatPack, kInitDatPack), Packer::kUnpacked);
  EXPECT_EQ(readFile(dir / "out/init.dat"), kInitDatContent);
}

TEST(PackFormat, RecordsAndTestPacksMatchTheHandWrittenPacks) {
  // The writer's records for the stored pack.
  std::vector<std::uint8_t> directory;
  Entry root;
  root.flags = kFlagFolder;
  appendRecord(directory, root, 0);
  Entry file;
  file.checksum = 0xC5374271;
  file.dataOffset = 16;
  file.size = 5;
  file.storedSize = 5;
  file.name = "abcdefghijk";
  appendRecord(directory, file, 11);
  EXPECT_EQ(directory, std::vector<std::uint8_t>(kStoredPack + 24, kStoredPack + 84));

  // The tests' builder, in both paddings.
  const std::vector<TestPackEntry> entries = {folderEntry(""), storedEntry("abcdefghijk", "12345")};
  EXPECT_EQ(buildTestPack(entries), bytesOf(kStoredPack));
  EXPECT_EQ(buildTestPack(entries, NamePadding::kOld), bytesOf(kOldPaddingPack));
}

TEST(PackFormat, PacksOfEitherPaddingUnpack) {
  for (const auto& pack : {bytesOf(kStoredPack), bytesOf(kOldPaddingPack)}) {
    SCOPED_TRACE(pack.size());
    TempDir dir;
    const std::string dest = dir / "out";
    RecordingListener listener;
    Packer packer;
    packer.setDestination(dest.c_str());
    ASSERT_EQ(packer.unpack(&listener, pack.size(), pack.data()), Packer::kUnpacked);
    EXPECT_EQ(readFile(dest + "/abcdefghijk"), "12345");
    const std::string size = std::to_string(pack.size());
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"D " + dest + "|", "P 0/" + size,
                                        "F " + dest + "|abcdefghijk", "P 5/" + size}));
  }
}

TEST(PackFormat, SizesTheStoredBytesCanHold) {
  // An uncompressed entry stores exactly its size; a compressed one at most
  // 16,384 bytes per stream byte (after the 5 properties bytes).
  struct Case {
    const char* what;
    std::uint16_t flags;
    std::uint32_t size, stored;
    bool fits;
  };
  const Case cases[] = {
      {"stored, sizes equal", 0, 30, 30, true},
      {"stored, claims more", 0, 31, 30, false},
      {"stored, claims 4 GiB", 0, 0xFFFFFFFFu, 30, false},
      {"the worked example", kFlagCompressed, 30, 41, true},
      {"compressed, 36-byte stream claims 4 GiB", kFlagCompressed, 0xFFFFFFFFu, 41, false},
      {"compressed, at the bound", kFlagCompressed, 36u * 16384, 41, true},
      {"compressed, past the bound", kFlagCompressed, 36u * 16384 + 1, 41, false},
      {"compressed, 4 GiB from a long enough stream", kFlagCompressed, 0xFFFFFFFFu, 5 + 262144,
       true},
      {"compressed flag with no stream: taken as stored", kFlagCompressed, 5, 5, true},
      {"compressed flag with no stream, claims more", kFlagCompressed, 6, 5, false},
  };
  for (const Case& c : cases) {
    Entry e;
    e.flags = c.flags;
    e.size = c.size;
    e.storedSize = c.stored;
    EXPECT_EQ(sizeFitsStoredBytes(e), c.fits) << c.what;
  }
}

TEST(PackFormat, SafeNames) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"", true},
      {"a", true},
      {"data/config.dat", true},
      {"a..b", true},
      {"..a/b", true},
      {"with space/\xC3\xA9t\xC3\xA9", true},
      {"/etc/passwd", false},
      {"\\windows", false},
      {"C:/x", false},
      {"c:x", false},
      {"a/b:stream", false},
      {"..", false},
      {"../x", false},
      {"a/../../x", false},
      {"a\\..\\x", false},
      {"a/..", false},
      {"a/./b", false},
      {".. /x", false},
      {"a/. .", false},
      {"...", false},
      {"a/.. ", false},
      {"x. /y", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isSafeName(c.name), c.safe) << c.name;
}

}  // namespace
