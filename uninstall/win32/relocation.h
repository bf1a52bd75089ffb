// Win32 only: the two process starts that move the uninstaller out of the
// install folder and make its temporary copies vanish after it has run.
#pragma once

#include "common/text.h"
#include "uninstall/command_line.h"

#include <cstdint>
#include <vector>

// Names of the files that must travel with the program copy because it
// cannot run without them. Our programs are linked statically, so the list
// is empty; a build that needs run-time libraries names them here, and the
// relocation then fails when one of them cannot be opened.
struct CompanionFiles {
  const WideChar* const* names;
  std::size_t count;
};
CompanionFiles companionFiles();

// First start: copies the running program into a new unique file of the
// temporary folder (prefix "uninstall"), copies the companion files there
// under their own names, holds every copy through an inheritable
// delete-on-close handle and starts the program copy, with the temporary
// folder as its current folder, with the command line that
// buildRelocatedCommandLine makes of the copy's path, installFolder (UTF-8)
// and the switches. Does not wait. Returns false when a copy could not be
// opened or the copy could not be started; the copies that exist are then
// deleted before the return.
bool startRelocatedCopy(const char* installFolder, const RelocatedSwitches& switches);

// The full path of a file named on the command line (relative to the
// current folder), as the platform resolves it; empty when it cannot be
// resolved or does not fit.
WideText fullPath(const WideChar* path);

// The running program's full path as UTF-8; empty when it cannot be
// determined.
Utf8Text runningProgram();
// The running program file's bytes, read with every sharing allowed (the
// relocation holds the copy with delete-on-close handles); empty when it
// cannot be read.
std::vector<std::uint8_t> runningProgramBytes();

// The running program's folder (its path without the last component, as
// the platform gives it), as UTF-8; empty when it cannot be determined.
Utf8Text programFolder();

// Makes the temporary folder the current folder, so that the running copy
// never holds the install folder open. Best effort.
void leaveInstallFolder();

// Relocated start, last step: starts "explorer.exe" as a stopped debuggee
// that inherits every inheritable handle, among them the delete-on-close
// handles of the temporary copies; the system ends it when this program
// exits, and closing its handles then deletes the copies. False when it
// could not be started.
bool startCarrier();
