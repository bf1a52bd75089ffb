// POSIX only (a file-size limit stands in for a full disk).
// A disk that is full is the disk's failure, not the pack's: the file that
// cannot be written whole ends the unpacking with the write-failure code,
// never with a checksum mismatch, which the installer reports as a damaged
// pack. With RLIMIT_FSIZE (and SIGXFSZ ignored) a write past the limit
// fails as on a full disk, and what fits stays in the file.
#include "pack/packer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

// Lowers the file-size limit for its lifetime.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace

TEST(Unpacker, FullDiskIsAWriteFailureNotADamagedPack) {
  const std::string text(300, 'z');
  for (const bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed" : "stored");
    TempDir dir;
    TestPackEntry x = compressed ? fileEntry("x", text) : storedEntry("x", text);
    const auto pack = buildTestPack({folderEntry(""), x, storedEntry("y", "not reached")});
    LogCapture log({"LOG"});
    Packer packer;
    packer.setDestination((dir / "out").c_str());
    int result = -1;
    {
      FileSizeLimit limit(100);
      ASSERT_TRUE(limit.ok());
      result = packer.unpack(nullptr, static_cast<std::uint32_t>(pack.size()), pack.data());
    }
    EXPECT_EQ(result, Packer::kWriteFailed);
    EXPECT_TRUE(log.contains("Error writing file x\n"));
    EXPECT_FALSE(log.contains("CRC mismatch"));
    EXPECT_EQ(readFile(dir / "out/x").size(), 100u) << "what fitted stays";
  }
}
