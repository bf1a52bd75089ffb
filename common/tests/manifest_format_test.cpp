#include "common/manifest_format.h"

#include "common/platform/paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ManifestLine, KeyBlankValueLineEndAndNeverCut) {
  ShortText line;
  ASSERT_TRUE(formManifestLine(line, ManifestKey::kInstallFolder, "bin/My Tool.exe"));
  EXPECT_STREQ(line.c_str(), "PF bin/My Tool.exe\n");
  ASSERT_TRUE(formManifestLine(line, ManifestKey::kInstallFolder, ""));
  EXPECT_STREQ(line.c_str(), "PF \n") << "the base folder itself";
  // 260 bytes with key, blank and line end fit; one more does not.
  EXPECT_TRUE(formManifestLine(line, "PF", std::string(256, 'a').c_str()));
  EXPECT_EQ(line.length(), 260u);
  EXPECT_FALSE(formManifestLine(line, "PF", std::string(257, 'a').c_str()));
  EXPECT_TRUE(line.empty());
}

TEST(ManifestFileWriter, ReplacesTheFileOnlyWhenWrittenWhole) {
  TempDir dir;
  const std::string path = dir / "uninstall.info";
  writeFile(path, "VERSION-1\nPF earlier\n");
  {
    ManifestFileWriter out(path.c_str());
    out.line(ManifestKey::kGuid, "{G}");
    out.rawLine("PF bin/tool.exe");
    EXPECT_EQ(readFile(path), "VERSION-1\nPF earlier\n") << "untouched until commit";
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(readFile(path), "VERSION-1\nGUID {G}\nPF bin/tool.exe\n");
  EXPECT_FALSE(fileExists((path + ".new").c_str()));

  // Given up before its commit (an error on the way): nothing changes.
  {
    ManifestFileWriter out(path.c_str());
    out.rawLine("PF half");
  }
  EXPECT_EQ(readFile(path), "VERSION-1\nGUID {G}\nPF bin/tool.exe\n");
  EXPECT_FALSE(fileExists((path + ".new").c_str()));

  // The file beside it cannot be made: raised before anything is touched.
  makeFolder(path + ".new");
  EXPECT_THROW(ManifestFileWriter{path.c_str()}, FileWriter::open_error);
  EXPECT_EQ(readFile(path), "VERSION-1\nGUID {G}\nPF bin/tool.exe\n");
  removeEmptyFolder((path + ".new").c_str());
}

}  // namespace
