// POSIX only: moves the shell folders under the test's own root.
#include "uninstall/uninstaller.h"

#include "common/platform/paths.h"
#include "common/platform/posix/shell_folders.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The manifest below has no RK line, so deleteRegistryKeys must not reach the deleter at all; a
// call fails the test at once.
class NoRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root, const WideChar*) override { ADD_FAILURE() << "no key is listed"; }
};

TEST(ShellBases, LocationLinesDeleteUnderTheProductFolders) {
  TempDir shell;
  // The root has to be moved before readManifest, because the PRODUCT line is what fixes the bases
  // for UL, PD and UD.
  setShellFolderRoot(shell.path().c_str());
  TempDir install;
  for (const char* folder : {"LocalAppData", "LocalAppData/Demo", "LocalAppData/Demo/cache",
                             "CommonAppData", "CommonAppData/Demo", "Documents", "Documents/Demo"})
    makeFolder(shell / folder);
  writeFile(shell / "LocalAppData/Demo/cache/data.bin", "x");
  writeFile(shell / "CommonAppData/Demo/shared.dat", "y");
  writeFile(shell / "Documents/Demo/notes.txt", "z");
  writeFile(shell / "Documents/Demo/mine.txt", "not listed");
  // UL, PD and UD stand for the product's folder in LocalAppData, CommonAppData and Documents. A
  // key with an empty value names that folder itself.
  writeFile(install / "uninstall.info",
            "VERSION-1\nPRODUCT Demo\nUL \nUL cache\nUL cache/data.bin\nPD \nPD shared.dat\n"
            "UD \nUD notes.txt\nPF uninstall.info\n");

  NoRegistry registry;
  Uninstaller uninstaller(install.path().c_str(), registry);
  uninstaller.readManifest();
  // VERSION and PRODUCT add no path, so index 0 is "UL ", 1 is "UL cache" and 2 is the data file.
  EXPECT_EQ(std::string(uninstaller.files()[2].c_str()),
            shell.path() + "/LocalAppData/Demo/cache/data.bin");
  uninstaller.deleteFiles();
  uninstaller.deleteDirectories();
  uninstaller.deleteRegistryKeys();

  EXPECT_FALSE(fileExists((shell / "LocalAppData/Demo").c_str()));
  EXPECT_FALSE(fileExists((shell / "CommonAppData/Demo").c_str()));
  EXPECT_FALSE(fileExists((shell / "Documents/Demo/notes.txt").c_str()));
  // The unlisted file stays, and with it Documents/Demo, although "UD " lists that folder: a
  // folder goes only when it is empty.
  EXPECT_TRUE(fileExists((shell / "Documents/Demo/mine.txt").c_str()));
  EXPECT_FALSE(fileExists((install / "uninstall.info").c_str()));
  // No "PF " line names the install folder here. It still goes, since it is empty once the
  // manifest is deleted.
  EXPECT_FALSE(fileExists(install.path().c_str()));
  // The root is a setting of the whole process and shell is removed at the end of this test, so
  // later tests are pointed at another folder. An unset or empty TMPDIR gives /tmp.
  const char* tmp = std::getenv("TMPDIR");
  setShellFolderRoot((std::string(tmp && *tmp ? tmp : "/tmp") + "/zet-shell").c_str());
}

}  // namespace
