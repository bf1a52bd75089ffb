// POSIX only: the packer on a file system that keeps letter case apart,
// with a limit on the threads it may start, and on paths longer than the
// platform layer takes (made here with the system's own calls).
#include "common/platform/paths.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ftw.h>
#include <string>
#include <vector>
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

// The names in a pack file, in order.
std::vector<std::string> namesIn(const std::string& packFile) {
  const std::string text = readFile(packFile);
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const auto size = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::string> names;
  PackFormat::Header header;
  if (PackFormat::readHeader(bytes.data(), size, header) != PackFormat::HeaderCheck::kGood)
    return names;
  PackFormat::Entry entry;
  for (PackFormat::RecordIterator records(bytes.data(), size, header); !records.atEnd();) {
    if (records.next(entry) != PackFormat::RecordCheck::kGood) break;
    names.emplace_back(entry.name);
  }
  return names;
}

// A file or folder whose path passes 259 UTF-16 units cannot be read by the
// packer (nor written by the installer); the walk leaves it out, and the
// pack must then fail, naming it, rather than ship the product without it.
// A name longer than any install folder leaves room for (259 bytes of
// UTF-8 less "C:\a/") is refused as well: it could never be installed.
TEST(PackerPaths, APathPastTheLimitAndANameNoInstallFolderHoldsAreRefused) {
  TempDir dir;
  const std::string src = dir / "src";
  // The first folder's length puts "<src>/<first>/<100 units>" at exactly 259.
  ASSERT_LT(src.size(), 150u) << "the temporary folder's path is too long for this test";
  const std::string first(157 - src.size(), 'f');
  std::string accents;  // 63 times "é": 126 bytes, 63 units
  for (int i = 0; i < 63; ++i) accents += "\xC3\xA9";
  const struct {
    const char* what;
    std::vector<std::string> folders;  // under src, each inside the one before
    std::string file;                  // inside the last folder
    bool refused;
    std::string failed;  // relative to src: the entry named
  } cases[] = {
      {"a folder of 259 units and a file in it", {first, std::string(100, 'b')}, "c", true,
       first + "/" + std::string(100, 'b') + "/c"},
      {"a file of 259 units", {first}, std::string(100, 'b'), false, ""},
      {"a file one unit past", {first}, std::string(101, 'b'), true,
       first + "/" + std::string(101, 'b')},
      {"a folder one unit past", {first, std::string(101, 'b')}, "c", true,
       first + "/" + std::string(101, 'b')},
      {"a name of 254 bytes in 128 units", {accents}, accents + "a", false, ""},
      {"a name of 255 bytes in 129 units", {accents}, accents + "ab", true,
       accents + "/" + accents + "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
    std::string folder = src;
    for (const std::string& name : c.folders) {
      folder += "/" + name;
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    std::FILE* file = std::fopen((folder + "/" + c.file).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("payload", file);
    std::fclose(file);
    writeFile(src + "/short.txt", "beside it");

    Packer packer;
    const int result = packer.pack(src.c_str(), (dir / "p").c_str(), 1, nullptr);
    if (c.refused) {
      EXPECT_EQ(result, Packer::kPathTooLong);
      EXPECT_EQ(std::string(packer.failedPath()), src + "/" + c.failed);
      EXPECT_FALSE(fileExists((dir / "p").c_str()));
    } else {
      ASSERT_EQ(result, Packer::kPacked);
      std::string name = c.folders[0];
      for (std::size_t i = 1; i < c.folders.size(); ++i) name += "/" + c.folders[i];
      name += "/" + c.file;
      const std::vector<std::string> names = namesIn(dir / "p");
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "not packed";
      deleteFileUtf8((dir / "p").c_str());
    }
    // The platform layer cannot remove what it cannot name: the system's calls do.
    ASSERT_EQ(::nftw(src.c_str(),
                     [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); },
                     16, FTW_DEPTH | FTW_PHYS),
              0);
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
