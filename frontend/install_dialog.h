// The setup dialog's logic: its context record, its pages, what each
// message and button does, the install location and the progress display.
// It reaches the window only through DialogWindow and the system only
// through DialogServices, so all of it runs in the native tests.
#pragma once

#include "common/install_settings.h"
#include "common/text.h"
#include "frontend/dialog_services.h"
#include "frontend/dialog_window.h"
#include "frontend/install_job.h"

#include <cstdint>
#include <memory>

// How the dialog runs: as a person uses it, or unattended with progress
// (/PASSIVE): it installs at once, asks nothing and closes itself.
enum class DialogMode { Interactive, Passive };

// What the command line chose; without arguments, the dialog's own defaults.
struct InstallChoices {
  DialogMode mode = DialogMode::Interactive;
  // The install folder from /D= as given (the product sub-folder is not
  // appended to it); empty: the proposed location.
  WideText folder;
  bool desktopIcon = true;  // /NODESKTOP clears it
  bool force32 = false;     // /32: the 32-bit build on 64-bit Windows
  TextCopy logFile;         // /LOG=, UTF-8; handed on to installer.exe
};

// Created by the entry function and handed to the dialog; lives for the
// whole run. The job is shared with the installation thread (see
// DialogServices::startInstallThread), so closing the dialog in the middle
// of an attempt frees nothing that the thread still uses.
struct InstallDialogContext {
  // Borrows the settings and the services for its whole life.
  InstallDialogContext(const InstallSettings& settings, DialogServices& services);

  std::shared_ptr<InstallJob> job;
  const InstallSettings* settings;
  bool needsElevation = false;
  // productName when productDisplayName is present, else empty.
  TextCopy productSubfolder;
  // The location text as last read back (Install and the end of the dialog).
  Utf8Text installPath;
  // The progress value the display showed last.
  std::int32_t lastProgress = -1;
  DialogServices* services;
  InstallChoices choices;
  // The front end's own refusal (a FrontendExit code) once it has refused
  // to install; 0 before.
  std::int32_t refusal = 0;
  // Installation attempts started so far.
  int attempts = 0;
};

enum class DialogPage { Choosing, Installing, Finished };

// The messages installDialogProc acts on.
enum class DialogMessage { Initialise, Command, Timer, RawInput };

constexpr unsigned kProgressTimerId = 1;
constexpr unsigned kProgressTimerPeriodMs = 10;
// Unattended with progress: how long a failure text stays before the
// dialog closes itself, on a timer of its own.
constexpr unsigned kPassiveCloseTimerId = 2;
constexpr unsigned kPassiveFailureShownMs = 5000;

// Shows the page's controls and hides all others (the 32-bit box too).
void showDialogPage(DialogWindow& window, DialogPage page);

// One message of the dialog, inside a catch-all that logs "Unhandled
// exception in installDialogProc\n" on "ERR" and returns 0. For Command,
// first is the command id and second the notification code; for Timer,
// first is the timer id. Returns 1 for Initialise, Command and Timer, 0 for
// RawInput and after an exception. The context must not be null.
std::intptr_t handleDialogMessage(InstallDialogContext& context, DialogWindow& window,
                                  DialogMessage message, unsigned first = 0, unsigned second = 0);

// The location: base folder combined with the product sub-folder, shown in
// the location text; updates needsElevation and the Install button's shield.
void setInstallLocation(DialogWindow& window, const WideChar* baseFolder,
                        InstallDialogContext& context);
// The install folder itself (from /D=), shown in the location text; updates
// needsElevation and the shield as setInstallLocation does. The folder must
// have passed formInstallFolder.
void setInstallFolder(DialogWindow& window, const WideChar* folder, InstallDialogContext& context);
// The location for a base folder: the base combined with the product
// sub-folder; empty when it does not fit.
WideText locationForBase(InstallDialogContext& context, const WideChar* baseFolder);
// True when installer.exe must be started elevated for the location: the
// user cannot read and write base, or location exists and the user cannot
// read and write it.
bool locationNeedsElevation(InstallDialogContext& context, const WideChar* base,
                            const WideChar* location);
// The same for a folder given as it is: judged by the folder when it
// exists, else by the nearest folder above it that does.
bool folderNeedsElevation(InstallDialogContext& context, const WideChar* folder);
// An install folder from the command line in the form the dialog shows:
// forward slashes turned into backslashes, "." and ".." resolved, no
// separator at the end. False (and a reason in words) when it cannot be
// used: past 259 units, or a drive's or share's root, which an uninstall
// could not remove and which holds other programs' files.
bool formInstallFolder(InstallDialogContext& context, const WideChar* given, WideText& folder,
                       const char*& reason);
// Fills the job for one attempt (location, pipe name, options, log file)
// and sets its status to running. Logs the choices on "LOG".
void prepareInstallJob(InstallDialogContext& context, bool desktopIcon, bool is64Bit);
// Lets the user pick a base folder; a cancelled or failed pick changes nothing.
void browseForInstallFolder(InstallDialogContext& context, DialogWindow& window);
// "<installPath>\<mainExe>" as UTF-8, cut to 260 bytes.
ShortText expectedProgramPath(const char* installPath, const char* mainExe);
// True when the product's main program runs from the install path.
bool isApplicationRunning(InstallDialogContext& context, const char* installPath);
// The check before every attempt: true, with the refusal ProductRunning
// set in the context and logged, when the main program runs from the
// context's installPath; logs that it does not otherwise.
bool refuseWhileRunning(InstallDialogContext& context);
// Sets the job's elevate flag and starts the installation thread.
void startInstallJob(InstallDialogContext& context, bool elevate);
// The display tick: progress bar and status line while running, then the
// Finished page or the failure message and the Choosing page.
void onProgressTimer(InstallDialogContext& context, DialogWindow& window, unsigned timerId);
