// The installation attempt on an in-memory pipe and a scripted installer:
// the handshake bytes, its retries, the progress relay and the status rules.
#include "common/setup_pipe.h"
#include "common/setup_status.h"
#include "frontend/install_run.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

int sleeps = 0;
void countSleep(unsigned ms) {
  EXPECT_EQ(ms, 20u);
  ++sleeps;
}

// Client behaviour scripted by the test. The job is watched at each read so
// the test sees what the dialog could have seen in between.
class FakePipe : public SetupPipeServer {
 public:
  bool create(const WideChar* name) override {
    createdName = toUtf8(name).c_str();
    return createWorks;
  }
  WriteResult write(const void* bytes, std::size_t n) override {
    if (closed) return WriteResult::Failed;
    if (listeningWrites > 0) {
      --listeningWrites;
      return WriteResult::NoClientYet;
    }
    if (failAllWrites) return WriteResult::Failed;
    messages.emplace_back(static_cast<const char*>(bytes), n);
    return WriteResult::Written;
  }
  bool read(std::uint32_t& value) override {
    if (job) statusSeenAtRead.push_back(job->getStatus());
    if (closed || replies.empty()) return false;
    value = replies.front();
    replies.pop_front();
    return true;
  }
  void close() override {
    closed = true;
    ++closes;
  }

  bool createWorks = true;
  int listeningWrites = 0;
  bool failAllWrites = false;
  std::deque<std::uint32_t> replies;
  std::vector<std::string> messages;
  std::string createdName;
  bool closed = false;
  int closes = 0;
  InstallJob* job = nullptr;
  std::vector<std::int32_t> statusSeenAtRead;
};

class FakeInstaller : public InstallerProcess {
 public:
  explicit FakeInstaller(FakePipe& pipe) : pipe_(pipe) {}
  bool start(bool elevate, const char* arguments) override {
    ++starts;
    elevated = elevate;
    startArguments = arguments;
    return startWorks;
  }
  bool isRunning() override { return runningChecks-- > 0; }
  std::uint32_t waitForExitCode() override {
    pipeClosedBeforeWait = pipe_.closed;
    statusAtWait = job ? job->getStatus() : -1;
    return exitCode;
  }
  void close() override { ++closes; }

  bool startWorks = true;
  int runningChecks = 0;  // how many isRunning calls answer true
  std::uint32_t exitCode = 0;
  int starts = 0, closes = 0;
  bool elevated = false;
  std::string startArguments;
  bool pipeClosedBeforeWait = false;
  InstallJob* job = nullptr;
  std::int32_t statusAtWait = -1;

 private:
  FakePipe& pipe_;
};

// The bytes of one 4-byte message, as the protocol writes them.
std::string bytes4(unsigned char b0, unsigned char b1 = 0, unsigned char b2 = 0,
                   unsigned char b3 = 0) {
  const char b[4] = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
                     static_cast<char>(b3)};
  return std::string(b, 4);
}

class InstallRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sleeps = 0;
    job.installPath.assign("C:\\Program Files\\Zet Demo");
    job.pipeName.assign("{GUID}");
    job.setProgress(55);  // an earlier attempt's value
    pipe.job = &job;
    installer.job = &job;
  }
  void run() { runInstallation(job, pipe, installer, &countSleep); }

  InstallJob job;
  FakePipe pipe;
  FakeInstaller installer{pipe};
};

TEST_F(InstallRunTest, HandshakeIsFiveMessagesInOrder) {
  struct Case {
    bool is64, desktop;
    unsigned char bitness, flag;  // the low bytes of the two fields
  };
  for (const Case& c : {Case{true, true, 0x40, 1}, Case{false, false, 0x20, 0}}) {
    FakePipe fresh;
    FakeInstaller ended{fresh};
    job.is64Bit = c.is64;
    job.desktopIcon = c.desktop;
    EXPECT_TRUE(writeHandshake(job, fresh, ended, &countSleep));
    const std::vector<std::string> expected = {bytes4(1), bytes4(c.bitness), bytes4(c.flag),
                                               bytes4(25), "C:\\Program Files\\Zet Demo"};
    EXPECT_EQ(fresh.messages, expected);
  }
}

TEST_F(InstallRunTest, FirstWriteIsRetriedWhileNoClientHasConnected) {
  struct Case {
    int listeningWrites;  // writes that find no client yet
    int runningChecks;    // how long installer keeps running
    bool written;
    int sleeps;
  };
  const Case cases[] = {
      {19, 0, true, 19},         // the 20th attempt finds the client
      {20, 0, false, 19},        // 20 attempts, installer gone: give up
      {50, 100, true, 50},       // a slow start: go on while installer runs
      {80, 30, false, 19 + 30},  // it ended without connecting
  };
  for (const Case& c : cases) {
    FakePipe p;
    FakeInstaller i{p};
    p.listeningWrites = c.listeningWrites;
    i.runningChecks = c.runningChecks;
    sleeps = 0;
    EXPECT_EQ(writeHandshake(job, p, i, &countSleep), c.written) << c.listeningWrites;
    EXPECT_EQ(sleeps, c.sleeps) << c.listeningWrites;
    // Nothing after a version that never went out.
    EXPECT_EQ(p.messages.size(), c.written ? 5u : 0u) << c.listeningWrites;
  }

  FakePipe broken;
  FakeInstaller running{broken};
  running.runningChecks = 100;
  broken.failAllWrites = true;
  sleeps = 0;
  EXPECT_FALSE(writeHandshake(job, broken, running, &countSleep));
  EXPECT_EQ(sleeps, 0);  // any other error ends the attempts at once
}

TEST_F(InstallRunTest, SuccessfulRunRelaysProgressAndShowsSuccessBeforeTheExitCode) {
  pipe.replies = {0, 30, 60, 100};
  installer.exitCode = 0;
  job.elevate = true;
  run();
  EXPECT_EQ(pipe.createdName, "\\\\.\\pipe\\{GUID}");
  EXPECT_TRUE(installer.elevated);
  EXPECT_EQ(job.getProgress(), 100);
  EXPECT_EQ(installer.statusAtWait, static_cast<int>(SetupStatus::Success));
  EXPECT_EQ(job.getStatus(), 0);
  // The status was 1 (and progress reset) while values were arriving.
  EXPECT_EQ(pipe.statusSeenAtRead.front(), 1);
  EXPECT_GE(pipe.closes, 1);
  EXPECT_EQ(installer.closes, 1);
}

// installer.exe takes no argument unless a log was asked for; then exactly
// "/LOG=" and the path to the end of the text, unquoted.
TEST_F(InstallRunTest, InstallerIsGivenTheLogFileOnly) {
  run();
  EXPECT_EQ(installer.startArguments, "");
  FakePipe logged;
  FakeInstaller withLog{logged};
  job.logFile.assign("C:\\my logs\\zet \xc3\xa9.log");
  runInstallation(job, logged, withLog, &countSleep);
  EXPECT_EQ(withLog.startArguments, "/LOG=C:\\my logs\\zet \xc3\xa9.log");
}

TEST_F(InstallRunTest, StatusAfterTheStreamEnds) {
  struct Case {
    std::deque<std::uint32_t> replies;
    std::uint32_t exitCode;
    std::int32_t atWait, final;
    bool unexpected;  // none of installer's results: kept with the job and logged
  };
  const Case cases[] = {
      {{10, 100}, 0, 0, 0, false},  // 100 last: success at once
      {{10, 100}, 8, 0, 8, false},  // a later failure replaces it (the dialog has moved on)
      {{10, 50}, 0, 1, 0, false},   // no 100: the exit code decides
      {{}, 5, 1, 5, false},         // rejected handshake
      {{100, 40}, 0, 1, 0, false},  // 100 must be the last value
      {{10}, 3, 1, 3, false},
      {{10}, 10, 1, 10, false},
      // Codes installer never ends with read as 7, never as "running" (which
      // would leave the dialog installing for ever) or "not started".
      {{10}, 1, 1, 7, true},
      {{10}, 2, 1, 7, true},
      {{10}, 11, 1, 7, true},
      {{10}, 259, 1, 7, true},          // STILL_ACTIVE
      {{10}, 0xC0000005u, 1, 7, true},  // an access violation
      {{10, 100}, 0xC0000409u, 0, 7, true},
      {{10}, 0xFFFFFFFFu, 1, 7, true},
  };
  for (const Case& c : cases) {
    FakePipe p;
    FakeInstaller i{p};
    InstallJob j;
    j.setUnexpectedExit(77);  // an earlier attempt's
    p.job = &j;
    i.job = &j;
    p.replies = c.replies;
    i.exitCode = c.exitCode;
    LogCapture log({"ERR"});
    runInstallation(j, p, i, &countSleep);
    EXPECT_EQ(i.statusAtWait, c.atWait) << c.exitCode;
    EXPECT_EQ(j.getStatus(), c.final) << c.exitCode;
    EXPECT_EQ(j.getUnexpectedExit(), c.unexpected ? c.exitCode : 0u) << c.exitCode;
    EXPECT_EQ(log.contains("frontend: installer.exe ended with exit code "), c.unexpected)
        << c.exitCode;
  }
}

TEST_F(InstallRunTest, LaunchFailureEndsWithStatus2AndWritesNothing) {
  installer.startWorks = false;
  run();
  EXPECT_EQ(job.getStatus(), static_cast<int>(SetupStatus::LaunchFailed));
  EXPECT_EQ(job.getProgress(), 0);  // reset for this attempt
  EXPECT_TRUE(pipe.messages.empty());
  EXPECT_TRUE(pipe.closed);
}

TEST_F(InstallRunTest, PipeNameTakenByAnotherProcessDoesNotStartTheInstaller) {
  pipe.createWorks = false;
  run();
  EXPECT_EQ(installer.starts, 0);
  EXPECT_EQ(job.getStatus(), static_cast<int>(SetupStatus::UnexpectedError));
  EXPECT_TRUE(pipe.messages.empty());
}

TEST_F(InstallRunTest, FailedHandshakeClosesThePipeBeforeWaitingForTheInstaller) {
  pipe.listeningWrites = 1000;  // the installer never connects in time
  pipe.replies = {50};          // would be read if the pipe stayed open
  installer.exitCode = 3;
  run();
  EXPECT_TRUE(installer.pipeClosedBeforeWait);
  EXPECT_EQ(job.getProgress(), 0);
  EXPECT_EQ(job.getStatus(), 3);
  EXPECT_EQ(sleeps, kHandshakeAttempts - 1);
}

TEST_F(InstallRunTest, TheNameIsCutTo259Bytes) {
  const std::string longName(300, 'g');
  const WideText name = setupPipeName(longName.c_str());
  EXPECT_EQ(name.length(), 259u);
  EXPECT_EQ(std::string(toUtf8(name.c_str()).c_str()), "\\\\.\\pipe\\" + longName.substr(0, 250));
}

}  // namespace
