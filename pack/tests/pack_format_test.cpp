#include "pack/pack_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace PackFormat;

TEST(PackFormat, RecordLengthsAndNamePadding) {
  struct Case {
    std::uint32_t nameLength, field, record;
  };
  const Case cases[] = {{0, 4, 24}, {1, 4, 24}, {3, 4, 24}, {4, 8, 28},
                        {8, 12, 32}, {11, 12, 32}, {12, 16, 36}};
  for (const Case& c : cases) {
    EXPECT_EQ(nameFieldLength(c.nameLength), c.field) << c.nameLength;
    EXPECT_EQ(recordLength(c.nameLength), c.record) << c.nameLength;
    EXPECT_EQ(recordLength(c.nameLength) % 4, 0u);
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
  const std::uint8_t expectFile[32] = {32, 0, 2, 0, 0x44, 0x33, 0x22, 0x11, 16, 0, 0, 0,
                                       30, 0, 0, 0, 41, 0, 0, 0, 'i', 'n', 'i', 't',
                                       '.', 'd', 'a', 't', 0, 0, 0, 0};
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

TEST(PackFormat, SafeNames) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"", true},           {"a", true},           {"data/config.dat", true},
      {"a..b", true},       {"..a/b", true},       {"with space/\xC3\xA9t\xC3\xA9", true},
      {"/etc/passwd", false}, {"\\windows", false}, {"C:/x", false},
      {"c:x", false},       {"a/b:stream", false}, {"..", false},
      {"../x", false},      {"a/../../x", false},  {"a\\..\\x", false},
      {"a/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSafeName(c.name), c.safe) << c.name;
}

}  // namespace
