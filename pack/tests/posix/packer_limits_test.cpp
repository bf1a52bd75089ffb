// POSIX only: the packer on a file system that keeps letter case apart, and
// with a limit on the threads it may start.
#include "common/platform/paths.h"
#include "pack/packer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Linux keeps "É.txt" and "é.txt" apart; Windows takes them for one file,
// so a pack holding both would unpack one over the other. Refused as names
// that are the same letter for letter are.
TEST(PackerNames, NamesThatDifferOnlyInCaseAreRefused) {
  const struct {
    const char* what;
    const char* first;
    const char* second;
    bool refused;
  } cases[] = {
      {"ASCII", "Readme.txt", "readme.TXT", true},
      {"Latin accents", "\xC3\x89t\xC3\xA9.txt", "\xC3\xA9T\xC3\x89.txt", true},  // Été, éTÉ
      {"Cyrillic", "\xD0\x94\xD0\xB0.txt", "\xD0\xB4\xD0\x90.txt", true},         // Да, дА
      {"Greek final sigma", "\xCE\xA3.txt", "\xCF\x82.txt", true},                // Σ, ς
      {"folders", "Caf\xC3\x89/a", "caf\xC3\xA9/b", true},                        // CafÉ, café
      {"sharp s is not ss",
       "stra\xC3\x9F"
       "e.txt",
       "strasse.txt", false},
      {"accents are letters", "e.txt", "\xC3\xA9.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    makeFolder(dir / "src");
    for (const char* name : {c.first, c.second}) {
      const std::string path = dir / (std::string("src/") + name);
      const std::size_t slash = path.rfind('/');
      if (!isDirectory(path.substr(0, slash).c_str())) makeFolder(path.substr(0, slash));
      writeFile(path, name);
    }
    Packer packer;
    const int result = packer.pack((dir / "src").c_str(), (dir / "p").c_str(), 1, nullptr);
    if (c.refused) {
      EXPECT_EQ(result, Packer::kUnsupportedName);
      // One of the two (or, for folders, one of the two folders).
      const std::string failed = packer.failedPath();
      EXPECT_EQ(failed.rfind(dir / "src/", 0), 0u) << failed;
      EXPECT_FALSE(fileExists((dir / "p").c_str()));
    } else {
      EXPECT_EQ(result, Packer::kPacked);
    }
  }
}

// A thread that cannot be started (here: RLIMIT_NPROC, which root ignores,
// so the run drops to an unused user) must not end the process: the
// workers already started are stopped, and pack says what failed. Run in a
// child process, whose exit status is pack's result; a crash shows as a
// signal.
TEST(PackerThreads, AThreadThatCannotStartIsReported) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as a user of its own";
  TempDir dir;
  makeFolder(dir / "src");
  for (int i = 0; i < 8; ++i) {
    writeFile(dir / ("src/f" + std::to_string(i)), "file number " + std::to_string(i) + "\n");
  }
  makeFolder(dir / "out");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "out").c_str(), 0777), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A user no process runs as: the child is its only task. With a limit
    // of 3 the first two workers start and the third cannot.
    constexpr uid_t kUnusedUser = 54321;
    if (setgid(kUnusedUser) != 0 || setuid(kUnusedUser) != 0) _exit(100);
    const rlimit limit{3, 3};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(101);
    Packer packer;
    const int result = packer.pack((dir / "src").c_str(), (dir / "out/p").c_str(), 4, nullptr);
    const bool named = std::string(packer.failedPath()) == dir / "out/p";
    _exit(named ? result : 102);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), Packer::kThreadFailed);
  EXPECT_FALSE(fileExists((dir / "out/p").c_str()));
  EXPECT_FALSE(fileExists((dir / "out/p.zetpack-partial").c_str()));
}

}  // namespace
