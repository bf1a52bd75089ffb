// Installs that a deployment starts from the command line: its choices
// taken into the dialog's context, the silent run (no window at all) and
// the exit code that tells the deployment how the run ended. The silent
// run makes the dialog's own checks and starts the same installation
// thread; only the window is missing.
#pragma once

#include "common/text.h"
#include "frontend/command_line.h"
#include "frontend/install_dialog.h"

#include <cstdint>

// The command line's choices into context.choices, /D= formed as the
// dialog shows a folder (formInstallFolder) and the choices logged on
// "LOG". Returns 0, or FrontendExit::LocationRefused with the reason
// logged on "ERR". The line must have parsed without an error.
std::int32_t takeCommandLine(InstallDialogContext& context, const SetupCommandLine<WideChar>& line);

// What is wrong with a command line that did not parse, in words, naming
// the word (UTF-8): "unknown argument: /X".
Utf8Text describeCommandLineError(const SetupCommandLine<WideChar>& line);

// /S: the location the dialog would propose (or the /D= folder), the same
// checks (the product running from it, whether installer.exe must be
// elevated) and one attempt on the installation thread, waited for. Shows
// nothing. Returns the exit code (see exitCodeOfRun).
std::int32_t runSilentInstall(InstallDialogContext& context);

// The exit code of a run with arguments, once the dialog or the silent run
// has ended: the refusal when the front end refused; Cancelled when no
// attempt was started; else, after waiting for the last attempt's thread to
// end, its final status (0, or the installer's code; a status still
// "running" reads as UnexpectedError).
std::int32_t exitCodeOfRun(InstallDialogContext& context);
