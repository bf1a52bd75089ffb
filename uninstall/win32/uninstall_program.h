// Win32 only: the uninstaller's two starts, as the entry function runs them.
#pragma once

#include "platform_types.h"

// Runs the start that the command line asks for (see command_line.h) and
// returns the exit code. No argument text: the first start, which
// relocates the program to the temporary folder, and a relocated start that
// asks for confirmation and uninstalls; every error is shown in a message
// box, and the exit code is 0 on every path. /S: the same without a
// question, a window or a message box; the first start waits for its copy
// and returns its code (uninstall/exit_code.h). /LOG=<file> appends the
// run's log to that file in either case.
int runUninstall(const WideChar* commandLine);
