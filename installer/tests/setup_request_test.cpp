/*
 * Checks how a setup request is read from a channel and how an install context uses it, with
 * MemoryChannel in place of a real pipe. The handshake table queues 4-byte values and a path, runs
 * readSetupRequest, then compares the status, the parsed fields, the read count and the bytes left
 * over. The other tests cover short and empty path messages, and the context's install path and
 * progress.
 */
#include "installer/install_context.h"
#include "installer/tests/memory_channel.h"
#include "installer/setup_request.h"
#include "installer/tests/test_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct HandshakeCase {
  const char* what;
  std::vector<std::uint32_t> values;  // the 4-byte fields, in order
  std::string path;                   // field 5, sent when not empty
  int status;
  bool is64;
  bool shortcut;
  std::string installPath;
  int reads;           // read calls made by the reader
  // Together with reads this shows where the reader stopped: a refused field must leave the later
  // ones queued.
  std::size_t unread;  // bytes the reader left in the channel
};

TEST(ReadSetupRequest, AppliesEachFieldRuleInOrder) {
  const std::string path259(259, 'p');
  const std::string path260(260, 'q');
  // The message is 12 bytes long and is read whole, yet the resulting path ends at the zero, after
  // 7 characters.
  const std::string withZero = std::string("C:\\Tool") + '\0' + "tail";
  // A full request takes five reads: four values, then the path. Version 2 is refused after one
  // read, so 16 of the 20 queued bytes remain; bitness 48 is refused after two, which leaves 12.
  // Length 259 is accepted, while 260 is refused before the path is read.
  const std::vector<HandshakeCase> cases = {
      {"good 32-bit", {1, 32, 0, 12}, "C:\\Apps\\Tool", 0, false, false, "C:\\Apps\\Tool", 5, 0},
      {"good 64-bit with icon", {1, 64, 1, 4}, "D:\\x", 0, true, true, "D:\\x", 5, 0},
      {"version 2", {2, 32, 0, 4}, "D:\\x", 3, false, false, "", 1, 16},
      {"version 0", {0, 32, 0, 4}, "D:\\x", 3, false, false, "", 1, 16},
      {"bitness 48", {1, 48, 0, 4}, "D:\\x", 4, false, false, "", 2, 12},
      {"desktop 7 means yes", {1, 32, 7, 4}, "D:\\x", 0, false, true, "D:\\x", 5, 0},
      {"length 0", {1, 32, 0, 0}, "D:\\x", 5, false, false, "", 4, 4},
      {"length 259", {1, 32, 0, 259}, path259, 0, false, false, path259, 5, 0},
      {"length 260 leaves the path unread", {1, 32, 0, 260}, path260, 5, false, false, "", 4, 260},
      {"zero byte inside",
       {1, 64, 0, static_cast<std::uint32_t>(withZero.size())},
       withZero,
       0,
       true,
       false,
       "C:\\Tool",
       5,
       0},
      {"nothing to read (no server)", {}, "", 3, false, false, "", 1, 0},
      {"stream ends before the path", {1, 32, 0, 9}, "", 5, false, false, "", 5, 0},
  };
  for (const HandshakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryChannel pipe;
    for (std::uint32_t v : c.values) pipe.pushValue(v);
    if (!c.path.empty()) pipe.push(bytesOf(c.path));
    SetupRequest request;
    EXPECT_EQ(readSetupRequest(pipe, request), c.status);
    // For a refused request the flags are not compared, but the path must still be empty.
    if (c.status == 0) {
      EXPECT_EQ(request.is64, c.is64);
      EXPECT_EQ(request.createDesktopShortcut, c.shortcut);
    }
    EXPECT_EQ(std::string(request.installPath.c_str()), c.installPath);
    EXPECT_EQ(pipe.reads(), c.reads);
    EXPECT_EQ(pipe.unreadBytes(), c.unread);
    EXPECT_TRUE(pipe.written().empty()) << "the reader never writes";
  }
}

TEST(ReadPipeString, ShortReadIsTerminatedAfterTheBytesRead) {
  MemoryChannel pipe;
  pipe.pushValue(10);
  pipe.push(bytesOf("abc"));  // fewer bytes than the length says
  EXPECT_STREQ(readPipeString(pipe).c_str(), "abc");
}

TEST(ReadPipeString, AnEmptyPathMessageGivesNoPathAndIsConsumed) {
  MemoryChannel pipe;
  pipe.pushValue(5);
  pipe.push({});  // the path message, empty
  pipe.pushValue(7);
  EXPECT_STREQ(readPipeString(pipe).c_str(), "");
  std::uint8_t next[4] = {};
  // Reading the empty message returned 0 but still removed it, so this read gets the value queued
  // behind it.
  EXPECT_EQ(pipe.read(next, sizeof next), 4u);
  EXPECT_EQ(next[0], 7);
}

TEST(InstallContext, KeepsTheFirstInstallPathAndReportsProgress) {
  MemoryChannel pipe;
  SetupRequest request;
  request.is64 = true;
  request.createDesktopShortcut = true;
  request.installPath.assign("C:\\First");
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  InstallContext context(*settings, pipe, request);
  // The request already supplied a path, so this later one must not replace it.
  context.setInstallPath("C:\\Second");
  EXPECT_STREQ(context.installPath(), "C:\\First");
  EXPECT_TRUE(context.is64);
  EXPECT_TRUE(context.createDesktopShortcut);
  EXPECT_EQ(context.progress(), 0u);
  context.reportProgress(42);
  EXPECT_EQ(context.progress(), 42u);
  EXPECT_EQ(pipe.written(), std::vector<std::uint32_t>{42});
}

}  // namespace
