/*
 * Calls runInstaller with a settings file in a temporary folder, a channel in memory and a fake
 * install procedure, then checks the exit code, what was written to the channel and whether it was
 * closed. FakeConnector loads the handshake when connect is called, so a test changes it
 * beforehand. The procedure takes its orders from the global script and leaves its observations
 * there, so script is reset before each run. Further tests cover the log argument, the log's text
 * and the pipe name.
 */
#include "common/platform/filewriter.h"
#include "common/setup_pipe.h"
#include "common/setup_status.h"
#include "common/log.h"
#include "installer/installer_entry.h"
#include "installer/installer_log.h"
#include "installer/tests/memory_channel.h"
#include "installer/tests/test_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lends a channel that the connector keeps, so it outlives the run.
class BorrowedChannel : public MessageChannel {
 public:
  explicit BorrowedChannel(MemoryChannel& channel) : channel_(channel) {}
  std::uint32_t read(void* buffer, std::uint32_t n) override { return channel_.read(buffer, n); }
  void writeValue(std::uint32_t value) override { channel_.writeValue(value); }
  void close() override { channel_.close(); }

 private:
  MemoryChannel& channel_;
};

// Hands out one in-memory channel, loaded with a handshake, and keeps a
// view of it for the checks.
class FakeConnector : public PipeConnector {
 public:
  explicit FakeConnector(bool refuse = false) : refuse_(refuse) {}
  std::unique_ptr<MessageChannel> connect(const WideText& pipeName) override {
    // Counted before the refusal, so a refused connection still shows as one attempt.
    ++connects;
    name = toUtf8(pipeName.c_str()).c_str();
    if (refuse_) return nullptr;
    // Each field is a message of its own; the last value, 4, is the length of the path message
    // pushed next.
    for (std::uint32_t v : handshake) channel.pushValue(v);
    channel.push({'C', ':', '\\', 'T'});
    return std::make_unique<BorrowedChannel>(channel);
  }
  bool closed() const { return channel.closed(); }

  MemoryChannel channel;

  // Version 1, 64-bit, no desktop icon, path length 4.
  std::vector<std::uint32_t> handshake = {1, 64, 0, 4};
  int connects = 0;
  std::string name;

 private:
  bool refuse_;
};

// What the fake procedure does and saw: one test at a time.
struct ProcedureScript {
  int result = 0;
  int raise = 0;  // 1: InstallSettings::error, 2: FileWriter::open_error
  int calls = 0;
  std::string installPath;
  bool is64 = false;
};
ProcedureScript script;

int fakeProcedure(InstallContext& context) {
  // Counted before a throw, so calls tells whether the procedure was entered, not whether it
  // returned.
  ++script.calls;
  script.installPath = context.installPath();
  script.is64 = context.is64;
  if (script.raise == 1)
    throw InstallSettings::error{{"InstallSettings::error", "test", "test", 0}};
  if (script.raise == 2)
    throw FileWriter::open_error{{"FileWriter::open_error", "test", "test", 0}};
  // Reached only when nothing is raised; this is the single 100 that the exit-code test finds in
  // the channel.
  context.reportProgress(100);
  return script.result;
}

TEST(RunInstaller, MissingSettingsEndWith7BeforeThePipeIsTouched) {
  TempDir dir;
  script = {};
  FakeConnector connector;
  EXPECT_EQ(runInstaller((dir / "install.properties").c_str(), connector, &fakeProcedure), 7);
  EXPECT_EQ(connector.connects, 0);
  EXPECT_EQ(script.calls, 0);
}

TEST(RunInstaller, MapsTheProcedureResultToTheExitCode) {
  TempDir dir;
  writeFile(dir / "install.properties", sampleProperties());
  const struct {
    int result;
    // Procedure results 2, 3 and 4 share exit code 9, so the exit code alone does not tell them
    // apart.
    int exitCode;
  } cases[] = {{0, 0}, {1, 8}, {2, 9}, {3, 9}, {4, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    script = {};
    script.result = c.result;
    // Each case needs a fresh connector: a second connect on the same one would push another
    // handshake into a channel that still holds the earlier written values.
    FakeConnector connector;
    EXPECT_EQ(runInstaller((dir / "install.properties").c_str(), connector, &fakeProcedure),
              c.exitCode);
    EXPECT_EQ(connector.name, "\\\\.\\pipe\\{0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}");
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(script.installPath, "C:\\T");
    EXPECT_TRUE(script.is64);
    EXPECT_TRUE(connector.closed());
    EXPECT_EQ(connector.channel.written(), std::vector<std::uint32_t>{100});
  }
}

TEST(RunInstaller, HandshakeFailuresAndRefusedPeersInstallNothing) {
  TempDir dir;
  writeFile(dir / "install.properties", sampleProperties());
  const std::string settings = dir / "install.properties";
  {
    script = {};
    FakeConnector connector;
    // Version 2 is turned down at the first field, so the valid bitness 32 plays no part in the 3.
    connector.handshake = {2, 32, 0, 4};
    EXPECT_EQ(runInstaller(settings.c_str(), connector, &fakeProcedure), 3);
    EXPECT_EQ(script.calls, 0);
    EXPECT_TRUE(connector.closed());
    EXPECT_TRUE(connector.channel.written().empty()) << "no progress after a failed handshake";
  }
  {
    script = {};
    FakeConnector connector;
    connector.handshake = {1, 48, 0, 4};
    EXPECT_EQ(runInstaller(settings.c_str(), connector, &fakeProcedure), 4);
    EXPECT_EQ(script.calls, 0);
  }
  {
    script = {};
    // connect returns null here, and the run ends with the same 3 as an unsupported version.
    FakeConnector refusing(true);
    EXPECT_EQ(runInstaller(settings.c_str(), refusing, &fakeProcedure), 3);
    EXPECT_EQ(refusing.connects, 1);
    EXPECT_EQ(script.calls, 0);
  }
}

TEST(RunInstaller, ExceptionsFromTheProcedureEndWith6Or7AndClose) {
  TempDir dir;
  writeFile(dir / "install.properties", sampleProperties());
  const struct {
    int raise;
    int exitCode;
  } cases[] = {{1, 6}, {2, 7}};
  for (const auto& c : cases) {
    script = {};
    script.raise = c.raise;
    FakeConnector connector;
    EXPECT_EQ(runInstaller((dir / "install.properties").c_str(), connector, &fakeProcedure),
              c.exitCode);
    EXPECT_TRUE(connector.closed());
  }
}

TEST(InstallerLog, OnlyALogArgumentNamesAFile) {
  // The option is matched whatever its case and after leading blanks, but must come first in the
  // text. Quotes around the path are dropped.
  const struct {
    const char* text;
    const char* path;  // empty: no log
  } cases[] = {
      {"", ""},
      {"/LOG=C:\\Logs\\setup.log", "C:\\Logs\\setup.log"},
      {"/log=C:\\My Logs\\setup log.txt", "C:\\My Logs\\setup log.txt"},  // unquoted, blanks kept
      {"/Log=\"C:\\My Logs\\a.log\"", "C:\\My Logs\\a.log"},
      {"  /LOG=x.log", "x.log"},
      {"/LOG=", ""},
      {"/LOG", ""},
      {"/S /LOG=x.log", ""},  // the front end passes nothing else: other texts change nothing
      {"LOG=x.log", ""},
      {"/LOGFILE=x.log", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(logPathFromArguments(c.text).c_str(), c.path) << c.text;
  }
}

TEST(InstallerLog, TheRunAppendsItsResultInWords) {
  TempDir dir;
  writeFile(dir / "install.properties", sampleProperties());
  const std::string log = dir / "setup.log";
  // A line already in the file shows that the run appends and does not truncate.
  writeFile(log, "front end: starting the installer\n");
  ASSERT_TRUE(startInstallerLog(("/LOG=" + log).c_str()));
  for (const int result : {0, 3}) {
    script = {};
    script.result = result;
    FakeConnector connector;
    runInstaller((dir / "install.properties").c_str(), connector, &fakeProcedure);
  }
  stopInstallerLog();
  Log::shutdown();
  // Procedure result 3 appears as exit code 9, but the text still names the damaged payload, so
  // the words carry more than the code.
  EXPECT_EQ(
      readFile(log),
      "front end: starting the installer\n"
      "Installer finished with exit code 0: installed\n"
      "Installer finished with exit code 9: the installer's payload is damaged; what this attempt "
      "made was removed\n");
  EXPECT_FALSE(startInstallerLog("")) << "no argument: no log, no channel";
}

TEST(SetupPipeName, AbsentGuidGivesTheBarePrefix) {
  EXPECT_STREQ(toUtf8(setupPipeName(nullptr).c_str()).c_str(), "\\\\.\\pipe\\");
}

}  // namespace
