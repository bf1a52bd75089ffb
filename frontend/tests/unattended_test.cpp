// Runs a deployment starts: the command line's choices in the dialog's
// context, the silent run on scripted services, the dialog unattended with
// progress (/PASSIVE), and the exit codes.
#include "common/install_settings.h"
#include "common/setup_status.h"
#include "frontend/exit_code.h"
#include "frontend/install_dialog.h"
#include "frontend/resource_ids.h"
#include "frontend/tests/fake_dialog.h"
#include "frontend/unattended.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// These values reappear in the expectations: productName becomes the sub-folder of the install
// base, productGUID the job's pipe name, and mainExe the program looked for in the running check.
const char kSettings[] =
    "productName = ZetDemo\n"
    "productDisplayName = Zet Demo\n"
    "productGUID = {6F1C2A9E-3B7D-4E21-9A55-2C8E0D4B7F13}\n"
    "mainExe = demo.exe\n";

// The overloads turn both enums into the plain integer that the run functions return, so one
// comparison form serves refusals and installation results.
constexpr std::int32_t code(FrontendExit exit) { return static_cast<std::int32_t>(exit); }
constexpr std::int32_t code(SetupStatus status) { return static_cast<std::int32_t>(status); }

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir / "install.properties", kSettings);
    settings = std::make_unique<InstallSettings>((dir / "install.properties").c_str());
    fresh();
  }
  // Gives a loop's next case a new context, an empty window and no started jobs. The scripted
  // answers in services (wow64, running, finalStatus, existing, writable) and the askedRunning
  // list carry over, so a case must set what it depends on.
  void fresh() {
    context = std::make_unique<InstallDialogContext>(*settings, services);
    services.startedJobs.clear();
    window = FakeDialogWindow();
  }
  // Parses the argument text and takes it into the context; the code of
  // takeCommandLine.
  std::int32_t take(const char* arguments) {
    // The converted text is a member, so it stays in place after this call, until the next take
    // overwrites it.
    text = toWide<1024>(arguments);
    const SetupCommandLine<WideChar> line = parseSetupCommandLine(text.c_str());
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(line.ok()) << arguments;
    return takeCommandLine(*context, line);
  }
  std::intptr_t send(DialogMessage message, unsigned first = 0) {
    return handleDialogMessage(*context, window, message, first, 0);
  }

  TempDir dir;
  FakeDialogWindow window;
  FakeDialogServices services;
  std::unique_ptr<InstallSettings> settings;
  std::unique_ptr<InstallDialogContext> context;
  FixedText<WideChar, 1024> text;
};

TEST_F(UnattendedTest, SilentRunInstallsWhereTheDialogWouldWithItsDefaults) {
  struct Case {
    const char* arguments;
    bool wow64;
    bool desktop, is64;
  };
  // The 64-bit choice needs both a 64-bit system and no /32: the second case drops it for the
  // system, the fourth for the switch. The lower-case "/s" shows that the switch's case does not
  // matter.
  const Case cases[] = {
      {"/S", true, true, true},  // the dialog's defaults on 64-bit Windows
      {"/S", false, true, false},
      {"/S /NODESKTOP", true, false, true},
      {"/s /32", true, true, false},
      {"/S /LOG=C:\\logs\\zet.log /32 /NODESKTOP", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fresh();
    services.wow64 = c.wow64;
    // startInstallThread sets this status before it returns, so the silent run finds a finished
    // job without a second thread.
    services.finalStatus = 0;
    ASSERT_EQ(take(c.arguments), 0);
    EXPECT_EQ(runSilentInstall(*context), 0);
    ASSERT_EQ(services.startedJobs.size(), 1u);
    const InstallJob& job = *services.startedJobs[0];
    EXPECT_STREQ(job.installPath.c_str(), "C:\\Program Files\\ZetDemo");
    EXPECT_STREQ(job.pipeName.c_str(), "{6F1C2A9E-3B7D-4E21-9A55-2C8E0D4B7F13}");
    EXPECT_EQ(job.desktopIcon, c.desktop);
    EXPECT_EQ(job.is64Bit, c.is64);
    EXPECT_FALSE(job.elevate);
    EXPECT_STREQ(job.logFile.c_str(), std::string(c.arguments).find("/LOG=") != std::string::npos
                                          ? "C:\\logs\\zet.log"
                                          : "");
    // Looks at the last entry because fresh() does not clear askedRunning, which grows with each
    // case.
    EXPECT_EQ(services.askedRunning.back(), "C:\\Program Files\\ZetDemo\\demo.exe");
    EXPECT_TRUE(window.messages.empty());
  }
}

TEST_F(UnattendedTest, SilentRunEndsWithTheAttemptsFinalStatus) {
  for (std::int32_t status : {0, 2, 5, 8, 9, 10}) {
    fresh();
    services.finalStatus = status;
    ASSERT_EQ(take("/S"), 0);
    EXPECT_EQ(runSilentInstall(*context), status);
  }
  // An attempt whose status never left "running" did not end properly.
  fresh();
  // With -1 the fake starts the job but never gives it a final status.
  services.finalStatus = -1;
  ASSERT_EQ(take("/S"), 0);
  EXPECT_EQ(runSilentInstall(*context), code(SetupStatus::UnexpectedError));
}

TEST_F(UnattendedTest, SilentRunElevatesExactlyWhenTheDialogWould) {
  services.finalStatus = 0;
  // With no writable folder, the default location fails the access check and the job must ask for
  // elevation.
  services.writable.clear();
  ASSERT_EQ(take("/S"), 0);
  EXPECT_EQ(runSilentInstall(*context), 0);
  ASSERT_EQ(services.startedJobs.size(), 1u);
  EXPECT_TRUE(services.startedJobs[0]->elevate);
}

TEST_F(UnattendedTest, AFolderFromTheCommandLineIsJudgedByWhatExistsOfIt) {
  struct Case {
    std::vector<std::string> existing, writable;
    bool elevate;
  };
  const Case cases[] = {
      {{"D:\\"}, {"D:\\"}, false},  // only the drive is there
      {{"D:\\"}, {}, true},
      {{"D:\\", "D:\\My Apps"}, {"D:\\My Apps"}, false},  // the nearest folder decides
      {{"D:\\", "D:\\My Apps"}, {"D:\\"}, true},
      {{"D:\\", "D:\\My Apps", "D:\\My Apps\\Zet Demo"}, {"D:\\My Apps\\Zet Demo"}, false},
      {{}, {}, true},  // nothing there at all
  };
  for (const Case& c : cases) {
    fresh();
    services.existing = c.existing;
    services.writable = c.writable;
    services.finalStatus = 0;
    // The path has spaces without quotes, forward slashes and a trailing one; all of it after
    // "/D=" belongs to the folder.
    ASSERT_EQ(take("/S /D=D:/My Apps/Zet Demo/"), 0);
    EXPECT_EQ(runSilentInstall(*context), 0);
    ASSERT_EQ(services.startedJobs.size(), 1u);
    // The folder itself: no product sub-folder appended, backslashes, no
    // separator at the end.
    EXPECT_STREQ(services.startedJobs[0]->installPath.c_str(), "D:\\My Apps\\Zet Demo");
    EXPECT_EQ(services.startedJobs[0]->elevate, c.elevate);
  }
}

TEST_F(UnattendedTest, RefusalsStartNothingAndHaveTheirCodes) {
  // Must be created before the refusals below, whose error lines it collects.
  LogCapture log({"ERR"});
  services.running = true;
  ASSERT_EQ(take("/S"), 0);
  EXPECT_EQ(runSilentInstall(*context), code(FrontendExit::ProductRunning));
  // The refusal is also kept in the context, so the exit code is the same when asked for
  // afterwards, though no job exists.
  EXPECT_EQ(exitCodeOfRun(*context), code(FrontendExit::ProductRunning));
  EXPECT_TRUE(log.contains(
      "frontend: demo.exe is running from C:\\Program Files\\ZetDemo: nothing is installed\n"));
  services.running = false;

  // These are refused while the command line is taken, before any run. A server name without a
  // share counts as a root too.
  for (const char* root :
       {"/S /D=C:\\", "/S /D=c:/", "/S /D=\\\\server\\share\\", "/S /D=\\\\server"}) {
    SCOPED_TRACE(root);
    fresh();
    EXPECT_EQ(take(root), code(FrontendExit::LocationRefused));
  }
  EXPECT_TRUE(log.contains("is refused: the folder is the root of a drive or share\n"));
  fresh();
  // "C:\" is 3 units, so 3 + 251 = 254 is accepted and 3 + 257 = 260 is refused. Lengths from 255
  // to 259 are not covered here.
  const std::string tooLong = "/S /D=C:\\" + std::string(251, 'x');  // 254 units
  EXPECT_EQ(take(tooLong.c_str()), 0);
  const std::string wayTooLong = "/S /D=C:\\" + std::string(257, 'x');  // 260 units
  EXPECT_EQ(take(wayTooLong.c_str()), code(FrontendExit::LocationRefused));
  EXPECT_TRUE(services.startedJobs.empty());
}

TEST_F(UnattendedTest, WithoutAnAttemptTheRunWasCancelled) {
  ASSERT_EQ(take("/NODESKTOP"), 0);
  EXPECT_EQ(exitCodeOfRun(*context), code(FrontendExit::Cancelled));
}

TEST_F(UnattendedTest, TheDialogTakesTheChoicesAsTheUsersOwn) {
  // Only the drive exists and it is writable, so the nearest existing folder needs no elevation
  // and the Install button gets no shield.
  services.existing = {"E:\\"};
  services.writable = {"E:\\"};
  ASSERT_EQ(take("/NODESKTOP /32 /D=E:\\Tools\\Zet"), 0);
  send(DialogMessage::Initialise);
  EXPECT_EQ(window.text(IDC_LOCATION_TEXT), "E:\\Tools\\Zet");
  EXPECT_FALSE(window.checks[IDC_DESKTOP_ICON_BOX]);
  // /32 checks the box although it stays hidden, so the choice holds without the user seeing the
  // control.
  EXPECT_TRUE(window.checks[IDC_32BIT_BOX]);
  EXPECT_FALSE(window.shown(IDC_32BIT_BOX));
  EXPECT_FALSE(window.shields[IDC_INSTALL_BUTTON]);
  EXPECT_TRUE(services.startedJobs.empty());  // the user still clicks Install
}

// Starts each test with an installation under way. finalStatus is left at -1, so the job does not
// end by itself: the tests set progress and status as the installation thread would, then send the
// timer tick on which the dialog reads them.
class PassiveTest : public UnattendedTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since take and send need the context it creates.
    UnattendedTest::SetUp();
    ASSERT_EQ(take("/PASSIVE /NODESKTOP"), 0);
    send(DialogMessage::Initialise);
    ASSERT_EQ(services.startedJobs.size(), 1u);
    // A plain pointer is enough while startedJobs holds the job; calling fresh() would drop that
    // reference.
    job = services.startedJobs[0].get();
  }
  InstallJob* job = nullptr;
};

TEST_F(PassiveTest, InstallsAtOnceOnTheInstallingPage) {
  EXPECT_STREQ(job->installPath.c_str(), "C:\\Program Files\\ZetDemo");
  EXPECT_FALSE(job->desktopIcon);
  EXPECT_TRUE(window.shown(IDC_PROGRESS_BAR));
  EXPECT_FALSE(window.shown(IDC_INSTALL_BUTTON));
  EXPECT_EQ(window.timers.count(kProgressTimerId), 1u);
  // The close box and Esc do not end it while the installation runs.
  send(DialogMessage::Command, IDC_CANCEL_COMMAND);
  EXPECT_EQ(window.endResult, -1);
  job->setProgress(30);
  send(DialogMessage::Timer, kProgressTimerId);
  EXPECT_EQ(window.text(IDC_STATUS_LINE), "30% Complete");
}

TEST_F(PassiveTest, ClosesItselfAfterSuccess) {
  job->setProgress(100);
  job->setStatus(0);
  send(DialogMessage::Timer, kProgressTimerId);
  // The tick that sees success ends the dialog itself, with the same result as the Close button.
  EXPECT_EQ(window.endResult, IDC_CLOSE_BUTTON);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.beeps.empty());
  EXPECT_EQ(window.timers.count(kProgressTimerId), 0u);
  EXPECT_EQ(exitCodeOfRun(*context), 0);
}

TEST_F(PassiveTest, ShowsAFailureOnThePageAndClosesAfterAWhile) {
  job->setStatus(8);
  send(DialogMessage::Timer, kProgressTimerId);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.text(IDC_STATUS_LINE),
            "Installation Failed\n\nAn error occurred while writing to disk.");
  EXPECT_TRUE(window.statusLineEnlarged);
  EXPECT_TRUE(window.shown(IDC_STATUS_LINE));
  EXPECT_FALSE(window.shown(IDC_PROGRESS_BAR));
  EXPECT_FALSE(window.shown(IDC_INSTALL_BUTTON));  // not back to Choosing
  EXPECT_EQ(window.timers.count(kProgressTimerId), 0u);
  // The first tick swaps the progress timer for a close timer of 5000 ms. The fake never fires
  // timers, so the test sends the second tick itself and does not wait.
  EXPECT_EQ(window.timers.at(kPassiveCloseTimerId), 5000u);
  EXPECT_EQ(window.endResult, -1);
  send(DialogMessage::Timer, kPassiveCloseTimerId);
  EXPECT_EQ(window.endResult, IDC_CLOSE_BUTTON);
  EXPECT_EQ(window.timers.count(kPassiveCloseTimerId), 0u);
  EXPECT_EQ(exitCodeOfRun(*context), 8);
}

// Uses the plain fixture because running must be set before Initialise, which PassiveTest's set-up
// has already sent.
TEST_F(UnattendedTest, PassiveRefusesARunningProductWithoutAMessage) {
  services.running = true;
  ASSERT_EQ(take("/PASSIVE"), 0);
  send(DialogMessage::Initialise);
  EXPECT_TRUE(services.startedJobs.empty());
  EXPECT_TRUE(window.messages.empty());
  // The dialog ends as if cancelled, but the exit code below still tells the running product apart
  // from a user's cancel.
  EXPECT_EQ(window.endResult, IDC_CANCEL_COMMAND);
  EXPECT_EQ(exitCodeOfRun(*context), code(FrontendExit::ProductRunning));
}

TEST_F(UnattendedTest, CommandLineErrorsAreToldInWords) {
  const struct {
    const char* arguments;
    const char* text;
  } cases[] = {
      {"/S /SILENT", "unknown argument: /SILENT"},
      {"/S /LOG=setup.log", "not a full path (C:\\... or \\\\server\\share\\...): setup.log"},
      {"/S /PASSIVE", "/S and /PASSIVE exclude each other"},
  };
  // Parses directly instead of through take, which expects a line without errors.
  for (const auto& c : cases) {
    const auto wide = toWide<1024>(c.arguments);
    EXPECT_STREQ(describeCommandLineError(parseSetupCommandLine(wide.c_str())).c_str(), c.text);
  }
}

}  // namespace
