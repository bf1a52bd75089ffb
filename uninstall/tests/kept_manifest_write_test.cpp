// POSIX only: a file size limit (RLIMIT_FSIZE) makes writes fail part way,
// as a full disk would; Wine offers no such switch. When the kept manifest
// cannot be written whole, the one that is there stays as it was: a cut
// manifest could end inside a path and name another file.
#include "common/platform/paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

class NoRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root, const WideChar*) override {}
};

// Lowers the file size limit for its lifetime; writes past it fail (EFBIG)
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(KeptManifest, AWriteThatFailsPartWayKeepsThePreviousManifest) {
  TempDir dir;
  const std::string manifest =
      "VERSION-1\nGUID {G}\nPRODUCT KeepDemo\nNAME Keep Demo\nPF \nPF bin\n"
      "PF bin/a rather long name of a library that is held open.dll\n"
      "PF bin/another long name of a library that is held open.dll\nPF uninstall.exe\n"
      "RK HKLM SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}\nPF uninstall.info\n";
  writeFile(dir / "uninstall.info", manifest);
  makeFolder(dir / "bin");
  writeFile(dir / "bin/a rather long name of a library that is held open.dll", "held");
  writeFile(dir / "bin/another long name of a library that is held open.dll", "held");
  NoRegistry registry;
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();

  LogCapture log({"ERR"});
  bool kept = false;
  {
    const FileSizeLimit limit(120);  // the kept manifest is about 300 bytes
    kept = uninstaller.keepWhatRemains((dir / "uninstall.exe").c_str());
  }
  EXPECT_TRUE(kept) << "files are left: the registration must stay";
  EXPECT_EQ(readFile(dir / "uninstall.info"), manifest) << "not cut short";
  EXPECT_FALSE(fileExists((dir / "uninstall.info.new").c_str()));
  EXPECT_TRUE(log.contains("Unable to write " + dir.path() + "/uninstall.info\n"));

  // Without the limit the same call writes the kept manifest whole (every
  // line stays listed: nothing was removed).
  ASSERT_TRUE(deleteFileUtf8((dir / "uninstall.info").c_str()));
  EXPECT_TRUE(uninstaller.keepWhatRemains((dir / "uninstall.exe").c_str()));
  EXPECT_EQ(readFile(dir / "uninstall.info"), manifest);
}

}  // namespace
