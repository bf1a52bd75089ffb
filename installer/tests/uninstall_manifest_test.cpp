#include "common/platform/filewriter.h"
#include "common/platform/paths.h"
#include "installer/tests/test_settings.h"
#include "installer/uninstall_manifest.h"
#include "tests/support/log_capture.h"
#include "shell_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const UninstallManifest& manifest) {
  std::vector<std::string> lines;
  for (const TextCopy& line : manifest.lines()) lines.emplace_back(line.c_str());
  return lines;
}

TEST(UninstallManifest, KeysFollowTheBaseFolder) {
  TempDir dir;
  ShellRoot shell(dir);
  const auto settings = loadSettings(dir, sampleProperties());
  UninstallManifest manifest(*settings, "C:\\Apps\\Tool");
  const std::string common = shellFolderPath(kShellFolderCommonAppData, "ZetTool").c_str();
  const std::string local = shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str();
  const std::string documents = shellFolderPath(kShellFolderDocuments, "ZetTool").c_str();
  ASSERT_FALSE(common.empty());
  EXPECT_EQ(manifest.commonDataFolder(), common);
  EXPECT_EQ(manifest.installFolder(), std::string("C:/Apps/Tool"));

  std::string commonWithBackslashes = common;
  for (char& c : commonWithBackslashes) c = c == '/' ? '\\' : c;
  const struct {
    const char* base;
    const char* path;
    const char* line;
  } cases[] = {
      {"C:\\Apps\\Tool", "bin\\tool.exe", "PF bin/tool.exe\n"},
      {"C:/Apps/Tool", "", "PF \n"},
      {"c:/apps/tool", "x", "NA x\n"},  // case counts
      {"C:/Apps/Tool/", "x", "NA x\n"},
      {common.c_str(), "settings.ini", "PD settings.ini\n"},
      {commonWithBackslashes.c_str(), "a b/c d.txt", "PD a b/c d.txt\n"},
      {local.c_str(), "cache/seed.txt", "UL cache/seed.txt\n"},
      {documents.c_str(), "example.txt", "UD example.txt\n"},
      {"D:/Elsewhere", "y.txt", "NA y.txt\n"},
      {nullptr, "C:\\Users\\u\\Desktop\\Zet Tool.lnk", "AP C:/Users/u/Desktop/Zet Tool.lnk\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    UninstallManifest one(*settings, "C:\\Apps\\Tool");
    one.recordPath(c.base, c.path);
    EXPECT_EQ(linesOf(one), std::vector<std::string>{c.line});
  }
}

TEST(UninstallManifest, RecordingOffLosesLinesAndLongLinesAreNeverCut) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  UninstallManifest manifest(*settings, "C:\\T");
  LogCapture log({"ERR"});
  manifest.addLine("GUID", "g");
  manifest.setRecording(false);
  manifest.recordPath("C:\\T", "lost.txt");
  manifest.setRecording(true);
  manifest.addLine("PF", std::string(256, 'a').c_str());  // 2 + 1 + 256 + 1 = 260 bytes: fits
  manifest.addLine("PF", std::string(257, 'b').c_str());  // 261 bytes: skipped
  manifest.addLine("NAME", nullptr);
  const auto lines = linesOf(manifest);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "GUID g\n");
  EXPECT_EQ(lines[1], "PF " + std::string(256, 'a') + "\n");
  EXPECT_EQ(lines[2], "NAME \n");
  EXPECT_TRUE(log.contains("not recorded"));
}

TEST(UninstallManifest, WritesTheFileWithItselfAsLastLine) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  const std::string install = dir / "Program Files/Zet Tool";
  makeFolder(dir / "Program Files");
  makeFolder(install);
  writeFile(install + "/uninstall.info", std::string(5000, 'x'));  // an earlier install's
  UninstallManifest manifest(*settings, install.c_str());
  manifest.addLine("GUID", "{G}");
  manifest.recordPath(install.c_str(), "sub dir/a.txt");
  manifest.writeUninstallInfo(install.c_str());
  EXPECT_EQ(readFile(install + "/uninstall.info"),
            "VERSION-1\nGUID {G}\nPF sub dir/a.txt\nPF uninstall.info\n");

  UninstallManifest empty(*settings, install.c_str());
  empty.writeUninstallInfo(install.c_str());
  EXPECT_EQ(readFile(install + "/uninstall.info"), "VERSION-1\nPF uninstall.info\n");
}

TEST(UninstallManifest, NeverWritesToAShortenedPath) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  const std::string install = dir / std::string(250 - dir.path().size(), 'n');  // 250 bytes
  UninstallManifest manifest(*settings, install.c_str());
  LogCapture log({"ERR"});
  EXPECT_THROW(manifest.writeUninstallInfo(install.c_str()),
               UninstallManifest::path_too_long_error);
  EXPECT_FALSE(fileExists((install + "/uninstall.in").c_str()));
  EXPECT_THROW(manifest.save((dir / "no/such/folder/uninstall.info").c_str()),
               FileWriter::open_error);
}

TEST(CopyUninstaller, CopiesFromTheCurrentFolderAndRecordsIt) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  const std::string install = dir / "Install";
  makeFolder(install);
  CurrentFolder here(dir);
  {
    UninstallManifest manifest(*settings, install.c_str());
    copyUninstaller(install.c_str(), *settings, manifest);  // no uninstall.exe yet
    EXPECT_TRUE(manifest.lines().empty());
    EXPECT_FALSE(fileExists((install + "/uninstall.exe").c_str()));
  }
  writeFile(dir / "uninstall.exe", "MZ uninstaller");
  UninstallManifest manifest(*settings, install.c_str());
  copyUninstaller(install.c_str(), *settings, manifest);
  EXPECT_EQ(readFile(install + "/uninstall.exe"), "MZ uninstaller");
  EXPECT_EQ(linesOf(manifest), std::vector<std::string>{"PF uninstall.exe\n"});

  LogCapture log({"ERR"});
  UninstallManifest failing(*settings, (dir / "missing").c_str());
  copyUninstaller((dir / "missing").c_str(), *settings, failing);  // the copy fails
  EXPECT_TRUE(failing.lines().empty());
}

}  // namespace
