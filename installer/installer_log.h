// installer.exe's log file. The front end passes "/LOG=<file>" when the
// person who started the installation asked for a log; installer.exe then
// appends its part to the same file (the front end writes before and after
// it) on the "ERR", "WARN" and "LOG" channels: the location, each pack and
// file, the registration, the shortcut, the result and why it failed.
#pragma once

#include "common/text.h"

// The log file named by the argument text: "/LOG=" (the word in any case)
// and the path to the end of the text, taken unquoted as it stands (a path
// wrapped in one pair of double quotes loses them). Blanks before the word
// are passed over. Empty for any other text, the empty text among them, and
// for "/LOG=" without a path: the installer then runs as it always has,
// without a log, since the command line is no part of its work.
Utf8Text logPathFromArguments(const char* argumentText);

// Opens the log that the argument text names (appending to it) and enables
// "ERR", "WARN" and "LOG". False when none is named or it cannot be opened;
// then no channel is enabled.
bool startInstallerLog(const char* argumentText);

// Closes the log file, if one was opened.
void stopInstallerLog();

// The exit code in words, for the log's last line.
const char* describeExitCode(int code);
