/*
 * Runs the setup dialog from its first message to its end. handleDialogMessage hands each message
 * to a handler; initialising fills the controls and, unattended, goes straight on to
 * installSequence, which the Install button starts otherwise. That sequence reads the location
 * back from the window, stops if the product is running, fills the job, then starts a timer and
 * the installation thread. From then on the thread writes progress and status into the job, and
 * onProgressTimer polls them and updates the window. The context keeps what must outlast a single
 * message, such as the path, the elevation flag and the refusal code.
 */
#include "frontend/install_dialog.h"

#include "common/log.h"
#include "common/setup_status.h"
#include "frontend/exit_code.h"
#include "frontend/resource_ids.h"
#include "frontend/status_texts.h"

#include <cstdint>

namespace {

// Which controls each page shows; every control not listed for the page is
// hidden. The 32-bit box is shown only by the left-Ctrl reveal.
struct PageControl {
  int id;
  bool choosing, installing, finished;
};
// showDialogPage touches only the controls in this table, so a control left out keeps whatever
// state it had when the page changes. The 32-bit box has a row of its own so that every page
// change hides it again.
constexpr PageControl kPageControls[] = {
    {IDC_LOCATION_GROUP, true, false, false}, {IDC_LOCATION_TEXT, true, false, false},
    {IDC_CHANGE_BUTTON, true, false, false},  {IDC_DESKTOP_ICON_BOX, true, false, false},
    {IDC_32BIT_BOX, false, false, false},     {IDC_INSTALL_BUTTON, true, false, false},
    {IDC_STATUS_LINE, false, true, true},     {IDC_PROGRESS_BAR, false, true, true},
    {IDC_LAUNCH_BUTTON, false, false, true},  {IDC_CLOSE_BUTTON, false, false, true},
};

// The running check and the job both take the path from context.installPath, so this has to come
// before either of them.
void readLocation(InstallDialogContext& context, DialogWindow& window) {
  const WideText location = window.controlText(IDC_LOCATION_TEXT);
  context.installPath = toUtf8(location.c_str());
}

void endDialog(InstallDialogContext& context, DialogWindow& window, int result) {
  readLocation(context, window);
  window.endDialog(result);
}

void installSequence(InstallDialogContext& context, DialogWindow& window);

// Sets the defaults first and then lays the command line's choices over them, so the later calls
// must stay later.
void initialiseDialog(InstallDialogContext& context, DialogWindow& window) {
  const InstallSettings& settings = *context.settings;
  window.setTitle(formatWide<256>("%s - Install", orEmpty(settings.productDisplayName)).c_str());
  window.setCheck(IDC_DESKTOP_ICON_BOX, true);
  window.showControl(IDC_32BIT_BOX, false);
  window.setCheck(IDC_32BIT_BOX, false);
  const WideText base = context.services->defaultInstallBase();
  window.registerRawKeyboard();
  setInstallLocation(window, base.c_str(), context);
  window.setWindowIcons();
  // The command line's choices, as if the user had made them.
  const InstallChoices& choices = context.choices;
  // This folder is shown as given, while the proposed base above gets the product sub-folder
  // appended. It replaces both the text and the elevation flag that setInstallLocation has just
  // set.
  if (!choices.folder.empty()) setInstallFolder(window, choices.folder.c_str(), context);
  window.setCheck(IDC_DESKTOP_ICON_BOX, choices.desktopIcon);
  window.setCheck(IDC_32BIT_BOX, choices.force32);
  // Must stay last: installSequence takes the location and both check boxes from the window, not
  // from the choices.
  if (choices.mode == DialogMode::Passive) installSequence(context, window);
}

// One attempt, the same for the Install button and for unattended runs. A running product ends the
// dialog in both modes; only the message box is left out when unattended.
void installSequence(InstallDialogContext& context, DialogWindow& window) {
  readLocation(context, window);
  if (refuseWhileRunning(context)) {
    window.hideWindow();
    // Unattended: nobody is there to read it.
    if (context.choices.mode == DialogMode::Passive) {
      endDialog(context, window, IDC_CANCEL_COMMAND);
      return;
    }
    const auto text = formatWide<1024>(
        "%s is currently running.\n\nPlease exit the application and then run the installer "
        "again.",
        orEmpty(context.settings->productDisplayName));
    window.messageBox(text.c_str(), toWide("Already Running").c_str(), MessageIcon::Information);
    endDialog(context, window, IDC_CANCEL_COMMAND);
    return;
  }
  window.setProgressRange(0, 100);
  window.setProgressPosition(0);
  // The 64-bit build needs both a clear 32-bit box and 64-bit Windows. On 32-bit Windows isWow64
  // is false, so the job gets the 32-bit build whatever the box says.
  prepareInstallJob(context, window.isChecked(IDC_DESKTOP_ICON_BOX),
                    !window.isChecked(IDC_32BIT_BOX) && context.services->isWow64());
  window.setControlText(IDC_STATUS_LINE, formatWide<50>("%d%% Complete", 0).c_str());
  showDialogPage(window, DialogPage::Installing);
  window.startTimer(kProgressTimerId, kProgressTimerPeriodMs);
  // Comes last because the thread reads the job's options without a lock. The status is already
  // Running by now, so on a retry the first tick does not take the previous failure for this
  // attempt's result.
  startInstallJob(context, context.needsElevation);
}

void onCommand(InstallDialogContext& context, DialogWindow& window, unsigned id,
               unsigned notification) {
  // A button click arrives with notification code 0; other notifications from the controls are
  // ignored.
  if (notification != 0) return;
  switch (id) {
    case IDC_CHANGE_BUTTON: browseForInstallFolder(context, window); break;
    case IDC_INSTALL_BUTTON: installSequence(context, window); break;
    case IDC_CANCEL_COMMAND:
      // Unattended, the window waits for the installation it reports on: it
      // cannot be stopped, and the exit code must tell how it ended.
      if (context.choices.mode == DialogMode::Passive &&
          context.job->getStatus() == static_cast<std::int32_t>(SetupStatus::Running))
        break;
      // An interactive user may close the window in the middle of an installation. The thread goes
      // on with its own share of the job.
      endDialog(context, window, static_cast<int>(id));
      break;
    // The command id becomes the dialog's result, which tells Launch and Close apart for the
    // caller.
    case IDC_CLOSE_BUTTON:
    case IDC_LAUNCH_BUTTON: endDialog(context, window, static_cast<int>(id)); break;
    default: break;
  }
}

// The key's state is read afresh at each keyboard message, so the box appears when left Ctrl goes
// down and goes away when it is released. Without 64-bit Windows there is no choice of build to
// offer.
void onRawInput(InstallDialogContext& context, DialogWindow& window) {
  if (!context.services->isWow64()) return;
  window.showControl(IDC_32BIT_BOX, window.leftControlDown());
}

}  // namespace

InstallDialogContext::InstallDialogContext(const InstallSettings& loaded, DialogServices& system)
    : job(std::make_shared<InstallJob>()), settings(&loaded), services(&system) {
  if (settings->productDisplayName != nullptr)
    productSubfolder.assign(orEmpty(settings->productName));
}

// Sets every control in the table each time, without asking what was shown before, so it works
// from any page.
void showDialogPage(DialogWindow& window, DialogPage page) {
  for (const PageControl& control : kPageControls) {
    const bool shown = page == DialogPage::Choosing     ? control.choosing
                       : page == DialogPage::Installing ? control.installing
                                                        : control.finished;
    window.showControl(control.id, shown);
  }
}

// A handler that throws is cut off where it stood: what it had already changed in the window, the
// context or the job stays changed.
std::intptr_t handleDialogMessage(InstallDialogContext& context, DialogWindow& window,
                                  DialogMessage message, unsigned first, unsigned second) {
  try {
    switch (message) {
      case DialogMessage::Initialise: initialiseDialog(context, window); return 1;
      case DialogMessage::Command: onCommand(context, window, first, second); return 1;
      case DialogMessage::Timer:
        // The closing timer counts only in unattended mode. Any other timer goes to
        // onProgressTimer, which ignores ids that are not its own.
        if (first == kPassiveCloseTimerId && context.choices.mode == DialogMode::Passive) {
          window.stopTimer(kPassiveCloseTimerId);
          endDialog(context, window, IDC_CLOSE_BUTTON);
          return 1;
        }
        onProgressTimer(context, window, first);
        return 1;
      case DialogMessage::RawInput: onRawInput(context, window); return 0;
    }
  } catch (...) {
    Log::write("ERR", "Unhandled exception in installDialogProc\n");
  }
  return 0;
}

// The result of combinePath needs no check here, since a failure leaves the location empty. For
// example, base "C:\Apps" and sub-folder "Tool" give "C:\Apps\Tool".
WideText locationForBase(InstallDialogContext& context, const WideChar* baseFolder) {
  const WideText subfolder = toWide(context.productSubfolder.c_str());
  WideText location;
  context.services->combinePath(location, baseFolder, subfolder.c_str());
  return location;
}

bool locationNeedsElevation(InstallDialogContext& context, const WideChar* base,
                            const WideChar* location) {
  DialogServices& system = *context.services;
  // A base without access settles the answer; a writable location below it does not change that.
  bool writable = system.hasReadWriteAccess(base);
  // A location that does not exist yet is judged by its base folder alone.
  if (writable && location[0] != 0 && system.pathExists(location))
    writable = system.hasReadWriteAccess(location);
  return !writable;
}

// With only "C:\Apps" existing, "C:\Apps\Tool\v2" is shortened to "C:\Apps\Tool" and then to
// "C:\Apps", whose access decides.
bool folderNeedsElevation(InstallDialogContext& context, const WideChar* folder) {
  DialogServices& system = *context.services;
  WideText existing;
  existing.assign(folder);
  // Up one folder at a time to one that exists; when nothing of the path
  // exists (a drive that is not there), the folder is judged as it stands.
  while (!system.pathExists(existing.c_str())) {
    std::size_t cut = existing.length();
    while (cut > 0 && existing[cut - 1] != '\\') --cut;
    if (cut == 0) break;
    std::size_t keep = cut - 1;
    // "C:\Apps" has its last backslash at index 2, so keep is raised from 2 to 3 and "C:\"
    // remains. If "C:\" is missing too, keep is again 3, which is no shorter, and the next line
    // ends the loop.
    if (keep == 2 && existing[1] == ':') keep = 3;  // a drive's root keeps its "\"
    if (keep == 0 || keep >= existing.length()) break;
    existing.setLength(keep);
  }
  if (!system.pathExists(existing.c_str())) existing.assign(folder);
  return !system.hasReadWriteAccess(existing.c_str());
}

// The root test has to follow the resolving and trimming: "C:\Apps\.." becomes "C:\", then "C:",
// and only then shows itself as a root. On failure folder is left empty; on success reason is not
// touched.
bool formInstallFolder(InstallDialogContext& context, const WideChar* given, WideText& folder,
                       const char*& reason) {
  WideText slashes;
  folder.clear();
  if (!slashes.assign(given)) {
    reason = "the folder's path is longer than 259 characters";
    return false;
  }
  slashes.replaceAll('/', '\\');
  const WideChar nothing[] = {0};
  // Combining with an empty name adds nothing to the path; it is done for the resolving of "." and
  // ".." and for the length check.
  if (!context.services->combinePath(folder, slashes.c_str(), nothing) || folder.empty()) {
    folder.clear();
    reason = "the folder's path is longer than 259 characters";
    return false;
  }
  std::size_t n = folder.length();
  while (n > 0 && folder[n - 1] == '\\') --n;
  folder.setLength(n);
  // What is left of a root: "C:" or "\\server\share" (or less).
  std::size_t separators = 0;
  for (std::size_t i = 0; i < n; ++i) separators += folder[i] == '\\' ? 1 : 0;
  const bool share = n >= 2 && folder[0] == '\\' && folder[1] == '\\';
  // "C:" has no separator and is refused, "C:\Apps" has one and passes. "\\server\share" has three
  // and is refused, "\\server\share\Tool" has four and passes. A path of backslashes alone is
  // trimmed to nothing and refused as well.
  if ((!share && separators == 0) || (share && separators <= 3)) {
    folder.clear();
    reason = "the folder is the root of a drive or share";
    return false;
  }
  return true;
}

// The same job serves every attempt of the dialog, so each option is written anew here. The
// elevate flag is left to startInstallJob, and progress is reset by the thread.
void prepareInstallJob(InstallDialogContext& context, bool desktopIcon, bool is64Bit) {
  InstallJob& job = *context.job;
  job.installPath.assign(context.installPath.c_str());
  job.pipeName.assign(orEmpty(context.settings->productGUID));
  job.desktopIcon = desktopIcon;
  job.is64Bit = is64Bit;
  job.logFile.assign(context.choices.logFile.c_str());
  job.setStatus(static_cast<std::int32_t>(SetupStatus::Running));
  Log::write("LOG", "frontend: installing into %s: desktop shortcut %s, the %d-bit build, %s\n",
             context.installPath.c_str(), desktopIcon ? "yes" : "no", is64Bit ? 64 : 32,
             context.needsElevation
                 ? "installer.exe elevated (the folder needs administrator rights)"
                 : "installer.exe not elevated (the user can write the folder)");
}

void setInstallLocation(DialogWindow& window, const WideChar* baseFolder,
                        InstallDialogContext& context) {
  const WideText location = locationForBase(context, baseFolder);
  window.setControlText(IDC_LOCATION_TEXT, location.c_str());
  // Decided when the location is set and kept: installSequence later hands this flag to
  // startInstallJob without working it out again, so flag and shield must change together.
  context.needsElevation = locationNeedsElevation(context, baseFolder, location.c_str());
  window.setShield(IDC_INSTALL_BUTTON, context.needsElevation);
}

void setInstallFolder(DialogWindow& window, const WideChar* folder, InstallDialogContext& context) {
  window.setControlText(IDC_LOCATION_TEXT, folder);
  context.needsElevation = folderNeedsElevation(context, folder);
  window.setShield(IDC_INSTALL_BUTTON, context.needsElevation);
}

// The picked folder counts as a base: picking "D:\Tools" with the sub-folder "Tool" shows
// "D:\Tools\Tool".
void browseForInstallFolder(InstallDialogContext& context, DialogWindow& window) {
  WideText folder;
  if (window.browseForFolder(folder) && !folder.empty())
    setInstallLocation(window, folder.c_str(), context);
}

// The process check compares against exactly this path, so installPath should come without a
// backslash at its end.
ShortText expectedProgramPath(const char* installPath, const char* mainExe) {
  return formatShort("%s\\%s", orEmpty(installPath), orEmpty(mainExe));
}

bool refuseWhileRunning(InstallDialogContext& context) {
  const char* mainExe = orEmpty(context.settings->mainExe);
  if (isApplicationRunning(context, context.installPath.c_str())) {
    Log::write("ERR", "frontend: %s is running from %s: nothing is installed\n", mainExe,
               context.installPath.c_str());
    // Kept in the context so that the reason is still known after the dialog has ended with a
    // plain cancel.
    context.refusal = static_cast<std::int32_t>(FrontendExit::ProductRunning);
    return true;
  }
  Log::write("LOG", "frontend: %s is not running from the install folder\n", mainExe);
  return false;
}

bool isApplicationRunning(InstallDialogContext& context, const char* installPath) {
  // Without a main program named there is nothing that could be running.
  if (context.settings->mainExe == nullptr || context.settings->mainExe[0] == 0) return false;
  const ShortText expected = expectedProgramPath(installPath, context.settings->mainExe);
  return context.services->isProgramRunning(expected.c_str());
}

void startInstallJob(InstallDialogContext& context, bool elevate) {
  // Has to be set before the thread starts, which reads it without a lock.
  context.job->elevate = elevate;
  ++context.attempts;
  context.services->startInstallThread(context.job);
}

// Every branch that ends an attempt stops the progress timer, so a result is handled once.
// Progress starts out as -1 in the context, which makes the first tick draw even a value of 0.
void onProgressTimer(InstallDialogContext& context, DialogWindow& window, unsigned timerId) {
  if (timerId != kProgressTimerId) return;
  InstallJob& job = *context.job;
  const std::int32_t progress = job.getProgress();
  const bool changed = progress != context.lastProgress;
  context.lastProgress = progress;
  const std::int32_t status = job.getStatus();
  if (changed) {
    // Moving past the value first and then back makes the bar draw the new
    // position at once instead of animating towards it. The value comes
    // from the pipe unchecked, so the step past it must not overflow.
    if (progress < INT32_MAX) window.setProgressPosition(progress + 1);
    window.setProgressPosition(progress);
  }
  const bool passive = context.choices.mode == DialogMode::Passive;
  if (status == static_cast<std::int32_t>(SetupStatus::Success) && passive) {
    window.stopTimer(kProgressTimerId);
    endDialog(context, window, IDC_CLOSE_BUTTON);
  } else if (status == static_cast<std::int32_t>(SetupStatus::Success)) {
    window.setControlText(IDC_STATUS_LINE, toWide("Installation Complete").c_str());
    // With the range cut to 0 to 1, any last value from 1 up lies at or past the end, so the bar
    // reads as full even if the final report was below 100.
    window.setProgressRange(0, 1);
    window.stopTimer(kProgressTimerId);
    window.showControl(IDC_CLOSE_BUTTON, true);
    window.showControl(IDC_LAUNCH_BUTTON, true);
    window.makeDefaultButton(IDC_LAUNCH_BUTTON);
    window.focusControl(IDC_LAUNCH_BUTTON);
    window.beep(kInformationBeep);
  } else if (status == static_cast<std::int32_t>(SetupStatus::Running)) {
    if (changed)
      window.setControlText(IDC_STATUS_LINE, formatWide<50>("%d%% Complete", progress).c_str());
  } else if (passive) {
    // The failure stays on the Installing page for a while, then the
    // dialog closes by itself: nobody is there to answer a message box.
    window.stopTimer(kProgressTimerId);
    window.showControl(IDC_PROGRESS_BAR, false);
    window.enlargeStatusLine();
    // Headed as the message box of the dialog's own failure is captioned.
    window.setControlText(IDC_STATUS_LINE,
                          formatWide<512>("Installation Failed\n\n%s",
                                          failureText(status, job.getUnexpectedExit()).c_str())
                              .c_str());
    // By now the status is no longer Running, so the user can also close the window before this
    // timer does.
    window.startTimer(kPassiveCloseTimerId, kPassiveFailureShownMs);
  } else {
    // Must come before the message box: a modal box keeps dispatching timer messages, and the next
    // tick would open another one.
    window.stopTimer(kProgressTimerId);
    window.messageBox(toWide(failureText(status, job.getUnexpectedExit()).c_str()).c_str(),
                      toWide("Installation Failed").c_str(), MessageIcon::Information);
    // Back to the choices, so that the user can change the location and press Install again.
    showDialogPage(window, DialogPage::Choosing);
  }
}
