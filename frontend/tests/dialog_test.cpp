// The setup dialog's rules on a recording window: pages, transitions, the
// Install sequence, the location and shield, and the progress timer.
#include "common/install_settings.h"
#include "common/setup_status.h"
#include "frontend/install_dialog.h"
#include "frontend/resource_ids.h"
#include "frontend/tests/fake_dialog.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

// Drives the dialog's message handler with a fake window and fake services, then compares what
// they recorded with what the user should see. The fixture writes a real settings file, loads it
// and builds a context from it, so a test normally sends Initialise first, then commands, raw
// input or timer messages. Two tests call showDialogPage and setInstallLocation directly instead.
// The progress tests begin with an install already started and play the installer's part: they
// write progress and status into the shared job, and a timer tick carries these to the window.
const char kSettings[] =
    "productName = ZetDemo\n"
    "productDisplayName = Zet Demo\n"
    "productGUID = {6F1C2A9E-3B7D-4E21-9A55-2C8E0D4B7F13}\n"
    "mainExe = demo.exe\n";

// The expected id strings follow this order, not numeric order, so reordering the array breaks
// them even when the right controls are shown.
const int kAllControls[] = {IDC_LOCATION_GROUP,   IDC_LOCATION_TEXT, IDC_CHANGE_BUTTON,
                            IDC_DESKTOP_ICON_BOX, IDC_32BIT_BOX,     IDC_INSTALL_BUTTON,
                            IDC_STATUS_LINE,      IDC_PROGRESS_BAR,  IDC_LAUNCH_BUTTON,
                            IDC_CLOSE_BUTTON};

class DialogTest : public ::testing::Test {
 protected:
  // Replaces the settings and then the context, so a repeated call gives the test a fresh context
  // without a job. The window and services are kept, along with whatever they have recorded so
  // far.
  void load(const std::string& text = kSettings) {
    writeFile(dir / "install.properties", text);
    settings = std::make_unique<InstallSettings>((dir / "install.properties").c_str());
    context = std::make_unique<InstallDialogContext>(*settings, services);
  }
  void SetUp() override { load(); }

  // For Command, first is the control id and second the notification code; for Timer, first is the
  // timer id.
  std::intptr_t send(DialogMessage message, unsigned first = 0, unsigned second = 0) {
    return handleDialogMessage(*context, window, message, first, second);
  }
  void click(int id) { send(DialogMessage::Command, static_cast<unsigned>(id), 0); }
  void tick(unsigned id = kProgressTimerId) { send(DialogMessage::Timer, id); }

  // The controls the window shows, in the order of kAllControls.
  std::string shownControls() const {
    // A space follows each id, the last one too, so expected strings must end with a space.
    std::string out;
    for (int id : kAllControls)
      if (window.shown(id)) out += std::to_string(id) + " ";
    return out;
  }

  // Members are destroyed in reverse order: the context goes before the settings and services it
  // was built on, and the temporary folder goes last.
  TempDir dir;
  FakeDialogWindow window;
  FakeDialogServices services;
  std::unique_ptr<InstallSettings> settings;
  std::unique_ptr<InstallDialogContext> context;
};

TEST_F(DialogTest, InitialisationProposesTheProductFolderUnderTheBase) {
  EXPECT_EQ(send(DialogMessage::Initialise), 1);
  EXPECT_EQ(window.title, "Zet Demo - Install");
  EXPECT_TRUE(window.checks[IDC_DESKTOP_ICON_BOX]);
  EXPECT_FALSE(window.checks[IDC_32BIT_BOX]);
  EXPECT_FALSE(window.shown(IDC_32BIT_BOX));
  // The folder comes from productName (ZetDemo), while the title uses productDisplayName (Zet
  // Demo), so mixing up the two settings would fail here.
  EXPECT_EQ(window.text(IDC_LOCATION_TEXT), "C:\\Program Files\\ZetDemo");
  EXPECT_TRUE(window.rawKeyboard);
  EXPECT_TRUE(window.iconsSet);
  EXPECT_FALSE(context->needsElevation);
  EXPECT_FALSE(window.shields[IDC_INSTALL_BUTTON]);
}

TEST_F(DialogTest, WithoutDisplayNameTheBaseItselfIsTheLocation) {
  // This text leaves out productGUID as well as productDisplayName; productName alone does not get
  // a folder appended to the base.
  load("productName = ZetDemo\nmainExe = demo.exe\n");
  send(DialogMessage::Initialise);
  EXPECT_EQ(window.text(IDC_LOCATION_TEXT), "C:\\Program Files");
  EXPECT_EQ(window.title, " - Install");
}

TEST_F(DialogTest, PagesShowExactlyTheirControls) {
  struct Case {
    DialogPage page;
    const char* shown;
  };
  const Case cases[] = {
      {DialogPage::Choosing, "1010 1008 1001 1005 1002 "},
      {DialogPage::Installing, "1009 1003 "},
      {DialogPage::Finished, "1009 1003 1007 1006 "},
  };
  for (const Case& c : cases) {
    window.visible.clear();
    // Starts with everything visible, so a page passes only if it also hides the controls that are
    // not its own.
    for (int id : kAllControls) window.visible[id] = true;
    showDialogPage(window, c.page);
    EXPECT_EQ(shownControls(), c.shown) << static_cast<int>(c.page);
  }
}

// Elevation is needed when the base is not writable, or when the product folder exists and is not
// writable. In the third row the base passes, but ZetDemo exists and is missing from the writable
// list, so the shield appears.
TEST_F(DialogTest, ShieldFollowsTheAccessOfBaseAndExistingProductFolder) {
  struct Case {
    std::vector<std::string> writable, existing;
    bool needsElevation;
  };
  const std::string base = "C:\\Program Files", product = "C:\\Program Files\\ZetDemo";
  const Case cases[] = {
      {{base}, {}, false},                  // not there yet: the base decides
      {{}, {}, true},                       // base not writable
      {{base}, {product}, true},            // product folder exists, not writable
      {{base, product}, {product}, false},  // both writable
      {{product}, {product}, true},         // the base must be writable too
  };
  for (const Case& c : cases) {
    services.writable = c.writable;
    services.existing = c.existing;
    // Takes the base without the product folder; the function appends ZetDemo itself before
    // checking that folder.
    setInstallLocation(window, toWide(base.c_str()).c_str(), *context);
    EXPECT_EQ(context->needsElevation, c.needsElevation);
    EXPECT_EQ(window.shields[IDC_INSTALL_BUTTON], c.needsElevation);
  }
}

TEST_F(DialogTest, ChangeAppendsTheProductFolderToThePickedFolder) {
  send(DialogMessage::Initialise);
  window.picked = "D:\\Apps";
  click(IDC_CHANGE_BUTTON);
  EXPECT_EQ(window.text(IDC_LOCATION_TEXT), "D:\\Apps\\ZetDemo");
  EXPECT_TRUE(context->needsElevation);  // D:\Apps is not writable here

  window.picked.clear();  // cancelled: nothing changes
  click(IDC_CHANGE_BUTTON);
  EXPECT_EQ(window.text(IDC_LOCATION_TEXT), "D:\\Apps\\ZetDemo");
  // Cancelling leaves the shield as the earlier choice of D:\Apps set it.
  EXPECT_TRUE(window.shields[IDC_INSTALL_BUTTON]);
}

TEST_F(DialogTest, InstallFillsTheJobAndStartsTheAttempt) {
  struct Case {
    bool wow64, box32, desktop, is64;
  };
  // The job is 64-bit only when wow64 is true and the 32-bit box is clear. Row one gives true; row
  // two fails on the box, and rows three and four fail on wow64 whatever the box says.
  const Case cases[] = {
      {true, false, true, true},
      {true, true, false, false},
      {false, false, true, false},
      {false, true, false, false},
  };
  for (const Case& c : cases) {
    load();
    // The services outlive a row, so without this the check for exactly one job would count those
    // of earlier rows.
    services.startedJobs.clear();
    services.wow64 = c.wow64;
    send(DialogMessage::Initialise);
    // The boxes are set after Initialise, which puts them in their default state.
    window.checks[IDC_32BIT_BOX] = c.box32;
    window.checks[IDC_DESKTOP_ICON_BOX] = c.desktop;
    click(IDC_INSTALL_BUTTON);
    ASSERT_EQ(services.startedJobs.size(), 1u);
    InstallJob& job = *services.startedJobs[0];
    // The services get the very job the context owns, not a copy, so what is written to it later
    // can be seen by the timer handler.
    EXPECT_EQ(&job, context->job.get());
    EXPECT_EQ(job.is64Bit, c.is64);
    EXPECT_EQ(job.desktopIcon, c.desktop);
    EXPECT_FALSE(job.elevate);
    EXPECT_STREQ(job.installPath.c_str(), "C:\\Program Files\\ZetDemo");
    // The pipe takes its name from productGUID, braces included.
    EXPECT_STREQ(job.pipeName.c_str(), "{6F1C2A9E-3B7D-4E21-9A55-2C8E0D4B7F13}");
    EXPECT_EQ(job.getStatus(), static_cast<int>(SetupStatus::Running));
  }
  // The window is shared by all rows, so from here on the checks see what the last click left
  // behind.
  EXPECT_EQ(window.text(IDC_STATUS_LINE), "0% Complete");
  EXPECT_EQ(window.rangeLow, 0);
  EXPECT_EQ(window.rangeHigh, 100);
  EXPECT_EQ(window.timers.at(kProgressTimerId), 10u);
  EXPECT_EQ(shownControls(), "1009 1003 ");
  ASSERT_FALSE(services.askedRunning.empty());
  // The path asked about is the install location joined with mainExe.
  EXPECT_EQ(services.askedRunning.back(), "C:\\Program Files\\ZetDemo\\demo.exe");
}

TEST_F(DialogTest, InstallWithElevationNeededStartsElevated) {
  // Emptied before Initialise, because setting the location there is what works out whether
  // elevation is needed.
  services.writable.clear();
  send(DialogMessage::Initialise);
  click(IDC_INSTALL_BUTTON);
  ASSERT_EQ(services.startedJobs.size(), 1u);
  EXPECT_TRUE(services.startedJobs[0]->elevate);
}

TEST_F(DialogTest, InstallWhileTheProductRunsEndsWithoutStarting) {
  send(DialogMessage::Initialise);
  services.running = true;
  click(IDC_INSTALL_BUTTON);
  EXPECT_TRUE(services.startedJobs.empty());
  EXPECT_TRUE(window.windowHidden);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].caption, "Already Running");
  EXPECT_EQ(window.messages[0].text,
            "Zet Demo is currently running.\n\nPlease exit the application and then run the "
            "installer again.");
  // The dialog ends with the cancel result, so the caller does not see this as an install or a
  // launch.
  EXPECT_EQ(window.endResult, IDC_CANCEL_COMMAND);
  EXPECT_STREQ(context->installPath.c_str(), "C:\\Program Files\\ZetDemo");
}

TEST_F(DialogTest, EndingCommandsReadTheLocationBack) {
  for (int id : {IDC_CLOSE_BUTTON, IDC_LAUNCH_BUTTON, IDC_CANCEL_COMMAND}) {
    load();
    send(DialogMessage::Initialise);
    // Writing straight into the control shows that the path is read from its text. The id makes
    // the text differ per round, so a path kept from the round before cannot pass.
    window.texts[IDC_LOCATION_TEXT] = "E:\\Elsewhere " + std::to_string(id);
    window.endResult = -1;
    click(id);
    EXPECT_EQ(window.endResult, id);
    EXPECT_EQ(std::string(context->installPath.c_str()), "E:\\Elsewhere " + std::to_string(id));
  }
  // Notifications other than a click, and unknown ids, are ignored.
  window.endResult = -1;
  send(DialogMessage::Command, IDC_CLOSE_BUTTON, 1);
  send(DialogMessage::Command, 4242, 0);
  EXPECT_EQ(window.endResult, -1);
}

TEST_F(DialogTest, LeftControlRevealsThe32BitBoxOnlyOn64BitWindows) {
  send(DialogMessage::Initialise);
  window.leftCtrl = true;
  EXPECT_EQ(send(DialogMessage::RawInput), 0);
  EXPECT_FALSE(window.shown(IDC_32BIT_BOX));

  services.wow64 = true;
  send(DialogMessage::RawInput);
  EXPECT_TRUE(window.shown(IDC_32BIT_BOX));
  window.checks[IDC_32BIT_BOX] = true;
  window.leftCtrl = false;
  send(DialogMessage::RawInput);
  EXPECT_FALSE(window.shown(IDC_32BIT_BOX));
  EXPECT_TRUE(window.checks[IDC_32BIT_BOX]);  // hidden but kept
  // The hidden tick still counts: wow64 is true but the box is set, so the job is 32-bit.
  click(IDC_INSTALL_BUTTON);
  ASSERT_EQ(services.startedJobs.size(), 1u);
  EXPECT_FALSE(services.startedJobs[0]->is64Bit);
}

TEST_F(DialogTest, AnExceptionInAHandlerIsLoggedAndTheDialogStays) {
  struct ThrowingServices : FakeDialogServices {
    // Throws an int, which a handler catching only std::exception would let through.
    WideText defaultInstallBase() override { throw 42; }
  } throwing;
  InstallDialogContext failing(*settings, throwing);
  LogCapture log({"ERR"});
  // The answer is 0 here, where a successful Initialise gives 1.
  EXPECT_EQ(handleDialogMessage(failing, window, DialogMessage::Initialise), 0);
  EXPECT_TRUE(log.contains("Unhandled exception in installDialogProc\n"));
  EXPECT_EQ(window.endResult, -1);
}

// Starts each test with an attempt under way, so a test only has to change the job and tick.
class ProgressTimerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    send(DialogMessage::Initialise);
    click(IDC_INSTALL_BUTTON);
    job = context->job.get();
    // Drops what the Install click itself drew, so the counts in the tests cover timer ticks
    // alone.
    window.positions.clear();
    window.textWrites.clear();
  }
  // Borrowed from the context, which owns it. A further Install click reuses the same job, but
  // load() would leave this pointer dangling.
  InstallJob* job = nullptr;
};

TEST_F(ProgressTimerTest, ProgressIsDrawnOnlyWhenItChanges) {
  job->setProgress(42);
  tick();
  // One change makes two writes, first one past the value and then the value itself: 43, then 42.
  // A themed Windows bar slides upwards but drops at once, so the step back shows the value
  // without delay.
  EXPECT_EQ(window.positions, (std::vector<int>{43, 42}));
  EXPECT_EQ(window.text(IDC_STATUS_LINE), "42% Complete");
  tick();
  tick();
  EXPECT_EQ(window.positions.size(), 2u);
  EXPECT_EQ(window.textWrites[IDC_STATUS_LINE], 1);
  tick(7);  // another timer: ignored
  // The value has to change before this tick; with 42 still in place nothing would be drawn even
  // if the foreign timer were handled.
  job->setProgress(43);
  tick(7);
  EXPECT_EQ(window.positions.size(), 2u);
  // Values are shown unchecked; the step past the largest one must not wrap.
  job->setProgress(INT32_MAX);
  tick();
  EXPECT_EQ(window.positions.back(), INT32_MAX);
  EXPECT_EQ(window.text(IDC_STATUS_LINE), "2147483647% Complete");
}

TEST_F(ProgressTimerTest, SuccessShowsTheFinishedPage) {
  job->setProgress(100);
  // Progress and status are both new at the next tick, and the final status wins: the single text
  // write is the completion text.
  job->setStatus(static_cast<int>(SetupStatus::Success));
  tick();
  EXPECT_EQ(window.text(IDC_STATUS_LINE), "Installation Complete");  // 100% never shown
  EXPECT_EQ(window.textWrites[IDC_STATUS_LINE], 1);
  EXPECT_EQ(window.rangeHigh, 1);
  EXPECT_EQ(window.timers.count(kProgressTimerId), 0u);
  EXPECT_EQ(shownControls(), "1009 1003 1007 1006 ");
  EXPECT_EQ(window.defaultButton, IDC_LAUNCH_BUTTON);
  EXPECT_EQ(window.focused, IDC_LAUNCH_BUTTON);
  EXPECT_EQ(window.beeps, (std::vector<unsigned>{0x40}));
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(ProgressTimerTest, EveryOtherStatusShowsItsTextAndReturnsToChoosing) {
  struct Case {
    std::int32_t status;
    const char* text;
  };
  // Statuses 7 and 11 and the unknown INT32_MAX share one general text, so a code without a
  // message of its own still gets reported.
  const Case cases[] = {
      {2,
       "Installation Error.\n\nPlease make sure you have permission to write to the install "
       "location."},
      {3, "Unsupported protocol version."},
      {4, "Invalid parameter.  Only 32bit and 64bit installations are supported."},
      {5, "Invalid install location."},
      {6, "Unable to load install settings."},
      {7, "An unexpected error occurred during installation."},
      {8, "An error occurred while writing to disk."},
      {9, "Invalid resource found in installation file."},
      {10, "Permission Denied."},
      {11, "An unexpected error occurred during installation."},
      {INT32_MAX, "An unexpected error occurred during installation."},
  };
  for (const Case& c : cases) {
    window.messages.clear();
    click(IDC_INSTALL_BUTTON);  // a new attempt on the same job
    EXPECT_EQ(window.text(IDC_STATUS_LINE), "0% Complete");
    // Set after the click, because starting an attempt puts the status back to Running.
    job->setStatus(c.status);
    tick();
    ASSERT_EQ(window.messages.size(), 1u) << c.status;
    EXPECT_EQ(window.messages[0].text, c.text);
    EXPECT_EQ(window.messages[0].caption, "Installation Failed");
    // A timer left running would report the same failure again on its next tick.
    EXPECT_EQ(window.timers.count(kProgressTimerId), 0u);
    EXPECT_EQ(shownControls(), "1010 1008 1001 1005 1002 ") << c.status;
    EXPECT_EQ(window.text(IDC_LOCATION_TEXT), "C:\\Program Files\\ZetDemo");
  }
}

// An installer that ended with a code none of its results has (a crash's)
// is a failure that says so, with the code, not another status's reason.
TEST_F(ProgressTimerTest, AnInstallerThatEndedUnexpectedlyIsAFailureThatSaysSo) {
  // Status 7 alone would give the general error text; the recorded exit code replaces it. The code
  // must be printed as unsigned: 0xC0000005 is 3221225477, but would come out negative as a signed
  // 32-bit number.
  job->setUnexpectedExit(0xC0000005u);
  job->setStatus(7);
  tick();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text,
            "The installer ended unexpectedly, with exit code 3221225477 (0xC0000005), which is "
            "none of its results: it may have crashed.");
  EXPECT_EQ(window.messages[0].caption, "Installation Failed");
  EXPECT_EQ(shownControls(), "1010 1008 1001 1005 1002 ");
}

}  // namespace
