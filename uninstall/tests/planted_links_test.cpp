// POSIX only: links are made with symlink(2); Wine cannot make junctions.
// A link planted below an install folder must not lead the deletions out.
#include "uninstall/uninstaller.h"

#include "common/platform/paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class NoRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root, const WideChar*) override {}
};

// Two links lead to the same outside folder, one at the top of the install folder and one two
// levels down, so a check of the first path part alone would not do. The folder deep/er is in no
// manifest line: it is there for deleteDirectories, which removes empty folders that are not
// listed and would reach it by walking through a link.
TEST(PlantedLinks, NothingBehindALinkIsDeletedOrRemoved) {
  TempDir install;
  TempDir outside;
  writeFile(outside / "victim.txt", "not the product's");
  makeFolder(outside / "empty");
  makeFolder(outside / "deep");
  makeFolder(outside / "deep/er");
  makeFolder(install / "real");
  writeFile(install / "real/f.txt", "the product's");
  makeFolder(install / "real/sub");
  // Without the links the listed paths would simply be missing and the outside files would survive
  // for the wrong reason, so a failed symlink ends the test.
  ASSERT_EQ(::symlink(outside.path().c_str(), (install / "link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (install / "real/sub/link").c_str()), 0);
  writeFile(install / "uninstall.info",
            "VERSION-1\nPF \nPF link/victim.txt\nPF link/empty\nPF real/sub/link/victim.txt\n"
            "PF real\nPF real/sub\nPF real/f.txt\nPF uninstall.info\n");

  LogCapture log({"WARN"});
  NoRegistry registry;
  Uninstaller uninstaller(install.path().c_str(), registry);
  uninstaller.readManifest();
  uninstaller.deleteFiles();
  uninstaller.deleteDirectories();

  for (const char* kept : {"victim.txt", "empty", "deep/er"})
    EXPECT_TRUE(fileExists((outside / kept).c_str())) << kept;
  // The product's own file beside the links still goes, so skipping is limited to the paths that
  // pass through a link.
  EXPECT_FALSE(fileExists((install / "real/f.txt").c_str()));
  EXPECT_FALSE(fileExists((install / "uninstall.info").c_str()));
  EXPECT_TRUE(log.contains("Skipping a path that passes through a link: " + install.path() +
                           "/link/victim.txt\n"));
  EXPECT_TRUE(log.contains("Skipping a path that passes through a link: " + install.path() +
                           "/real/sub/link/victim.txt\n"));
  // The links themselves are the install folder's: they may go.
  ::unlink((install / "link").c_str());
  ::unlink((install / "real/sub/link").c_str());
}

}  // namespace
