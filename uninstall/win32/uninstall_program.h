// Win32 only: the uninstaller's two starts, as the entry function runs them.
#pragma once

#include "platform_types.h"

// Runs the start that the command line asks for and returns the exit code,
// which is 0 on every path. No argument text: the first start, which
// relocates the program to the temporary folder. Argument text: the
// relocated start, which takes the whole text as the install folder, asks
// for confirmation and uninstalls. Every error is shown in a message box.
int runUninstall(const WideChar* commandLine);
