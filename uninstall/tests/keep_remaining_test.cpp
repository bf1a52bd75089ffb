// What an uninstall keeps when a listed file cannot be removed (another
// program holds it open; under Wine that is shown by faults_e2e): the
// manifest is written anew with what is left, so that a later uninstall
// removes it, and the registration and the uninstaller stay for that.
#include "common/platform/paths.h"
#include "tests/support/temp_dir.h"
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NoDeletions : public RegistryKeyDeleter {
 public:
  void deleteKey(Root, const WideChar*) override { ++calls; }
  int calls = 0;
};

const char kManifest[] =
    "VERSION-1\n"
    "GUID {G}\n"
    "PRODUCT KeepDemo\n"
    "NAME Keep Demo\n"
    "PF \n"
    "PF bin\n"
    "PF bin/tool.exe\n"
    "PF bin/held.dll\n"
    "PF readme.txt\n"
    "PF uninstall.exe\n"
    "RK HKLM SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}\n"
    "PF uninstall.info\n";

struct Installed {
  Installed() {
    writeFile(dir / "uninstall.info", kManifest);
    makeFolder(dir / "bin");
    writeFile(dir / "bin/tool.exe", "tool");
    writeFile(dir / "bin/held.dll", "held");
    writeFile(dir / "readme.txt", "read me");
    writeFile(dir / "uninstall.exe", "MZ the uninstaller");
  }
  TempDir dir;
  NoDeletions registry;
};

TEST(KeepWhatRemains, AHeldFileKeepsItsLinesTheUninstallerAndTheRegistration) {
  Installed installed;
  const TempDir& dir = installed.dir;
  Uninstaller uninstaller(dir.path().c_str(), installed.registry);
  uninstaller.readManifest();
  const TextCopy registered = uninstaller.listedCopyOf(toBytes("MZ the uninstaller"));
  EXPECT_STREQ(registered.c_str(), (dir / "uninstall.exe").c_str());

  // Steps 1 and 2 as they end when bin/held.dll is held open: all else went.
  for (const char* gone : {"bin/tool.exe", "readme.txt", "uninstall.exe", "uninstall.info"}) {
    ASSERT_TRUE(deleteFileUtf8((dir / gone).c_str()));
  }
  ASSERT_TRUE(uninstaller.keepWhatRemains(registered.c_str()));
  EXPECT_EQ(readFile(dir / "uninstall.info"),
            "VERSION-1\n"
            "GUID {G}\n"
            "PRODUCT KeepDemo\n"
            "NAME Keep Demo\n"
            "PF \n"
            "PF bin\n"
            "PF bin/held.dll\n"
            "PF uninstall.exe\n"
            "RK HKLM SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}\n"
            "PF uninstall.info\n");
  EXPECT_EQ(installed.registry.calls, 0);

  // The next uninstall, once the file is free, reads that manifest and
  // leaves nothing to keep.
  writeFile(dir / "uninstall.exe", "MZ the uninstaller");
  Uninstaller second(dir.path().c_str(), installed.registry);
  second.readManifest();
  second.deleteFiles();
  EXPECT_FALSE(second.keepWhatRemains(second.listedCopyOf(toBytes("MZ the uninstaller")).c_str()));
  EXPECT_FALSE(fileExists((dir / "bin").c_str()));
  EXPECT_FALSE(fileExists((dir / "uninstall.info").c_str()));
}

TEST(KeepWhatRemains, FoldersThatHoldOnlyTheUsersFilesKeepNothing) {
  Installed installed;
  const TempDir& dir = installed.dir;
  writeFile(dir / "bin/notes.txt", "the user's own");
  Uninstaller uninstaller(dir.path().c_str(), installed.registry);
  uninstaller.readManifest();
  uninstaller.deleteFiles();
  uninstaller.deleteDirectories();
  EXPECT_FALSE(uninstaller.keepWhatRemains((dir / "uninstall.exe").c_str()));
  EXPECT_FALSE(fileExists((dir / "uninstall.info").c_str())) << "no manifest is written";
  EXPECT_EQ(readFile(dir / "bin/notes.txt"), "the user's own");
  deleteFileUtf8((dir / "bin/notes.txt").c_str());
  removeEmptyFolder((dir / "bin").c_str());
}

}  // namespace
