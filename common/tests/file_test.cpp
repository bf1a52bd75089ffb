/*
 * Drives the file layer against real files in temporary folders: the writer, the raw handle and
 * mapping whose errors come out of CoreMappedFile, and the line reader. Input is put in place with
 * writeFile, and outcomes are judged by returned counts, exception types and what readFile finds
 * afterwards. Where logging matters, a LogCapture on the ERR channel pins down that a failed
 * FileHandle logs while a failed FileWriter stays silent.
 */
#include "common/file.h"
#include "common/mappedfile.h"
#include "common/platform/filehandle.h"
#include "common/platform/filemapping.h"
#include "common/platform/filewriter.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(FileWriter, TruncatesAtConstructionAndCountsWrites) {
  TempDir dir;
  const std::string path = dir / "out.bin";
  writeFile(path, "previous content");
  {
    FileWriter writer(path.c_str());
    // The old content is gone before the first write, so opening in the default mode destroys a
    // file even if nothing follows.
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(writer.write("abc", 0), 0);
    EXPECT_EQ(writer.write("abc", 3), 3);
  }
  EXPECT_EQ(readFile(path), "abc");
}

TEST(FileWriter, CreateNewRefusesWhatIsThereAndReadsBackWhatWasWritten) {
  TempDir dir;
  const std::string path = dir / "new.bin";
  writeFile(path, "there");
  makeFolder(dir / "folder");
  // A file and a folder of that name both count as existing; a missing parent folder is an
  // open_error instead.
  EXPECT_THROW(FileWriter(path.c_str(), FileWriter::Mode::kCreateNew), FileWriter::exists_error);
  EXPECT_THROW(FileWriter((dir / "folder").c_str(), FileWriter::Mode::kCreateNew),
               FileWriter::exists_error);
  EXPECT_THROW(FileWriter((dir / "no/such/x").c_str(), FileWriter::Mode::kCreateNew),
               FileWriter::open_error);
  EXPECT_EQ(readFile(path), "there");
  const std::string fresh = dir / "fresh.bin";
  FileWriter writer(fresh.c_str(), FileWriter::Mode::kCreateNew,
                    FileWriter::Access::kWriteAndReadBack);
  EXPECT_EQ(writer.write("0123456789", 10), 10);
  std::uint32_t size = 0;
  ASSERT_TRUE(writer.size(size));
  EXPECT_EQ(size, 10u);
  char back[8] = {};
  // Only 4 of the 10 bytes lie past offset 6, so a request for 8 gives a short count, not a
  // failure.
  EXPECT_EQ(writer.readBack(6, back, sizeof back), 4u);
  EXPECT_EQ(std::string(back, 4), "6789");
  EXPECT_EQ(writer.readBack(10, back, sizeof back), 0u);
}

TEST(FileWriter, RaisesOpenErrorWithoutLogging) {
  TempDir dir;
  LogCapture log({"ERR"});
  EXPECT_THROW(FileWriter((dir / "no/such/folder/x").c_str()), FileWriter::open_error);
  EXPECT_THROW(FileWriter(nullptr), FileWriter::open_error);
  EXPECT_TRUE(log.messages().empty());
}

TEST(FilePrimitives, PathsPast259UnitsCannotBeOpened) {
  TempDir dir;
  // The name alone is 300 units, so the limit is passed however short the temporary folder's path
  // is.
  const std::string longPath = dir / std::string(300, 'n');
  EXPECT_THROW(FileWriter(longPath.c_str()), FileWriter::open_error);
  LogCapture log({"ERR"});
  EXPECT_THROW(FileHandle(longPath.c_str()), FileHandle::open_error);
  EXPECT_THROW(FileHandle(nullptr), FileHandle::open_error);
  // The capture starts after the writer's failure, so the two messages belong to the two handles.
  ASSERT_EQ(log.messages().size(), 2u);
  // rfind from position 0 is a prefix test; the system's error text after it varies by platform.
  EXPECT_EQ(log.messages()[1].rfind("Error opening file: nullptr\n\tLast error: ", 0), 0u);
}

TEST(CoreMappedFile, MapsTheWholeFileAndRejectsEmptyOnes) {
  TempDir dir;
  writeFile(dir / "data", "mapped bytes");
  {
    CoreMappedFile file((dir / "data").c_str());
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(std::memcmp(file.data(), "mapped bytes", 12), 0);
  }
  writeFile(dir / "empty", "");
  // An empty file can be opened but not mapped, hence an error of FileMapping; a missing one
  // already fails in FileHandle.
  EXPECT_THROW(CoreMappedFile((dir / "empty").c_str()), FileMapping::zero_sized_file_error);
  EXPECT_THROW(CoreMappedFile((dir / "missing").c_str()), FileHandle::open_error);
}

// Sparse files, so nothing near 4 GiB is written. The size must never be
// cut to its low 32 bits: 4 GiB would read as an empty file, 4 GiB + 5 as a
// file of 5 bytes.
TEST(FileMapping, FilesOf4GiBAndMoreAreRefusedNotCut) {
  constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
  const struct {
    // The first case, 0xFFFFFFFF bytes, is the largest size that 32 bits can hold.
    std::uint64_t size;
    bool refused;
  } cases[] = {{k4GiB - 1, false}, {k4GiB, true}, {k4GiB + 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    const std::string path = dir / "big.bin";
    writeFile(path, "");
    std::filesystem::resize_file(std::filesystem::u8path(path), c.size);
    {
      // Opening succeeds at all three sizes; the refusal comes from the mapping step.
      FileHandle handle(path.c_str());
      if (c.refused) {
        EXPECT_THROW(FileMapping::createFromHandle(handle), FileMapping::mapping_error);
      } else {
        EXPECT_EQ(FileMapping::createFromHandle(handle).size(), 0xFFFFFFFFu);
      }
    }
    if (c.refused) {
      EXPECT_THROW(CoreMappedFile(path.c_str()), FileMapping::mapping_error);
    }
  }
}

TEST(CoreMappedFile, ErrorsCarryTheirOrigin) {
  TempDir dir;
  try {
    CoreMappedFile file((dir / "missing").c_str());
    // Without this the test would pass silently if nothing were thrown.
    FAIL() << "no error";
  } catch (const FileHandle::open_error& e) {
    EXPECT_STREQ(e.name, "FileHandle::open_error");
    EXPECT_STREQ(e.function, "FileHandle::FileHandle");
    EXPECT_GT(e.line, 0);
  }
}

TEST(File, ReadsLinesInTextModeAndInPieces) {
  TempDir dir;
  writeFile(dir / "lines.txt", "VERSION-1\r\n" + std::string(1500, 'x') + "\nend");
  File file((dir / "lines.txt").c_str());
  char line[File::kLineCapacity];
  ASSERT_EQ(file.readLine(line), 10u);
  EXPECT_STREQ(line, "VERSION-1\n");
  // The long line has 1501 bytes with its line end: 1023 come first, leaving room for the
  // terminator, then 478.
  ASSERT_EQ(file.readLine(line), 1023u);
  EXPECT_EQ(std::strlen(line), 1023u);
  ASSERT_EQ(file.readLine(line), 1500u - 1023u + 1u);
  EXPECT_EQ(std::strlen(line), 1500u - 1023u + 1u);
  ASSERT_EQ(file.readLine(line), 3u);
  EXPECT_STREQ(line, "end");
  // Zero can only mean the end here, since a blank line would still count its line end.
  EXPECT_EQ(file.readLine(line), 0u);
  EXPECT_TRUE(file.atEnd());
  EXPECT_THROW(File((dir / "missing").c_str()), File::open_error);
}

TEST(File, CountsTheZeroBytesOfALine) {
  TempDir dir;
  // The explicit length of 7 is needed because the literal would otherwise stop at its first zero
  // byte.
  writeFile(dir / "zero.txt", std::string("a\0b\n\0\nc", 7));
  File file((dir / "zero.txt").c_str());
  char line[File::kLineCapacity];
  ASSERT_EQ(file.readLine(line), 4u);
  EXPECT_EQ(std::string(line, 4), std::string("a\0b\n", 4));
  ASSERT_EQ(file.readLine(line), 2u);
  EXPECT_EQ(std::string(line, 2), std::string("\0\n", 2));
  ASSERT_EQ(file.readLine(line), 1u);
  EXPECT_STREQ(line, "c");
}

}  // namespace
