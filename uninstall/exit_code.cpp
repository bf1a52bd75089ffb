/*
 * Maps an exit code to a fixed sentence through a single switch; the results are string literals,
 * which stay valid for the whole run and are not to be freed.
 */
#include "uninstall/exit_code.h"

const char* exitMeaning(int code) {
  // UninstallExit has int as its underlying type, so casting an unlisted value is well defined: 8
  // matches no case and reaches the return after the switch.
  switch (static_cast<UninstallExit>(code)) {
    case UninstallExit::kUninstalled: return "everything that uninstall.info lists was removed";
    case UninstallExit::kFilesRemain:
      return "files could not be removed; they, uninstall.info, the uninstaller and the "
             "registration stay for a later uninstall";
    case UninstallExit::kKeepFailed:
      return "files could not be removed, and uninstall.info or the uninstaller could not be "
             "kept for a later uninstall";
    case UninstallExit::kNoManifest:
      return "uninstall.info is missing or unreadable; nothing was removed";
    case UninstallExit::kRelocationFailed:
      return "the uninstaller could not start its copy in the temporary folder; nothing was "
             "removed";
    case UninstallExit::kBadCommandLine:
      return "the command line is not understood; nothing was removed";
    case UninstallExit::kLogUnwritable:
      return "the log file cannot be written; nothing was removed";
    case UninstallExit::kCopyLost:
      return "the uninstaller's copy ended before the removal was done; what remains is not known";
  }
  return "an unknown exit code";
}
