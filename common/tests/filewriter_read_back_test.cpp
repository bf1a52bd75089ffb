// FileWriter's read back between writes, and the fault-injection seam of
// the file layer, on both platforms (natively and under Wine).
#include "common/platform/fault_injection.h"
#include "common/platform/filewriter.h"
#include "common/platform/paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string readBack(const FileWriter& writer, std::uint32_t offset, std::uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(writer.readBack(offset, &bytes[0], count));
  return bytes;
}

// Reading back anywhere in the file leaves the writing position where the
// last write ended: the writes follow each other whatever was read.
TEST(FileWriter, ReadBackLeavesThePositionOfWritingAlone) {
  TempDir dir;
  const std::string path = dir / "f.bin";
  {
    FileWriter writer(path.c_str(), FileWriter::Mode::kCreateNew,
                      FileWriter::Access::kWriteAndReadBack);
    ASSERT_EQ(writer.write("abcdef", 6), 6);
    EXPECT_EQ(readBack(writer, 1, 3), "bcd");
    ASSERT_EQ(writer.write("gh", 2), 2);
    EXPECT_EQ(readBack(writer, 0, 2), "ab");
    EXPECT_EQ(readBack(writer, 6, 10), "gh");  // as much as there is
    EXPECT_EQ(readBack(writer, 8, 4), "");     // at the end
    ASSERT_EQ(writer.write("ij", 2), 2);
    std::uint32_t size = 0;
    ASSERT_TRUE(writer.size(size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(readBack(writer, 0, 10), "abcdefghij");
  }
  EXPECT_EQ(readFile(path), "abcdefghij");
}

// A hook that fails every operation of one site.
FaultSite failing;
bool failAtSite(FaultSite site) { return site == failing; }

TEST(FaultInjection, AHookMakesEachSiteFailAsThePlatformWould) {
  TempDir dir;
  writeFile(dir / "c", "c");
  struct Reset {
    ~Reset() { FaultInjection::setHook(nullptr); }
  } reset;
  FaultInjection::setHook(&failAtSite);

  failing = FaultSite::kFileCreate;
  EXPECT_THROW(FileWriter((dir / "a").c_str()), FileWriter::open_error);
  EXPECT_EQ(openStream((dir / "b").c_str(), "wb"), nullptr);
  EXPECT_FALSE(copyFileUtf8((dir / "c").c_str(), (dir / "d").c_str()));
  EXPECT_FALSE(fileExists((dir / "a").c_str()) || fileExists((dir / "b").c_str()) ||
               fileExists((dir / "d").c_str()));

  failing = FaultSite::kFileWrite;
  {
    FileWriter writer((dir / "e").c_str());
    EXPECT_EQ(writer.write("e", 1), 0);
  }
  EXPECT_EQ(readFile(dir / "e"), "");

  failing = FaultSite::kFolderCreate;
  EXPECT_FALSE(createFolder((dir / "f").c_str()));
  EXPECT_FALSE(fileExists((dir / "f").c_str()));

  failing = FaultSite::kFileDelete;
  EXPECT_FALSE(deleteFileUtf8((dir / "c").c_str()));
  EXPECT_TRUE(fileExists((dir / "c").c_str()));

  // Reading is never failed.
  std::FILE* in = openStream((dir / "c").c_str(), "rb");
  EXPECT_NE(in, nullptr);
  if (in != nullptr) std::fclose(in);
  FaultInjection::setHook(nullptr);
  EXPECT_TRUE(deleteFileUtf8((dir / "c").c_str()));
}

}  // namespace
