// The silent uninstaller's exit codes, which deployment tools read: a wire
// format, every value written out and never renumbered. The uninstaller
// started without switches exits with 0 on every path, as it always has.
#pragma once

enum class UninstallExit : int {
  // Nothing that uninstall.info lists remains.
  kUninstalled = 0,
  // Listed files could not be removed (another program holds them open, or
  // access was refused); they stay listed in a new uninstall.info, with the
  // uninstaller and the registration, so that uninstalling again once they
  // are free removes the rest. Everything else went.
  kFilesRemain = 1,
  // As kFilesRemain, but the new uninstall.info or the uninstaller that the
  // registration starts could not be kept: a later uninstall may not run.
  kKeepFailed = 2,
  // uninstall.info is missing, unreadable or of another version: nothing
  // was removed.
  kNoManifest = 3,
  // The uninstaller could not copy itself to the temporary folder or start
  // that copy: nothing was removed.
  kRelocationFailed = 4,
  // The command line holds an unknown or malformed switch: nothing was
  // removed.
  kBadCommandLine = 5,
  // The /LOG= file cannot be opened for writing: nothing was removed.
  kLogUnwritable = 6,
  // The uninstaller's copy ended without finishing the removal (it was
  // ended from outside, or stopped by an unexpected error such as memory
  // running out): what remains is not known.
  kCopyLost = 7,
};

// The code as a process exit code.
inline int exitCode(UninstallExit code) { return static_cast<int>(code); }

// A sentence that says what the code means, for the log; "an unknown exit
// code" for a value that is none of the above.
const char* exitMeaning(int code);
