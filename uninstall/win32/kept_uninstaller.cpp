// Win32 only: CreateFileW with a share mode that refuses deletion.
#include "uninstall/win32/kept_uninstaller.h"

#include "common/log.h"
#include "common/platform/paths.h"

KeptUninstaller::KeptUninstaller(const char* path) : path_(path) {
  if (path_.empty()) return;
  const WideText wide = toWide(path_.c_str());
  if (wide.empty()) return;
  // Without FILE_SHARE_DELETE nobody, the removal included, can delete or
  // rename the file while this handle is open; without FILE_SHARE_WRITE
  // nobody can change it.
  hold_.reset(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hold_) {
    const DWORD error = GetLastError();
    Log::write("WARN", "Cannot hold the uninstaller %s (error %lu).\n", path_.c_str(),
               static_cast<unsigned long>(error));
  }
}

bool KeptUninstaller::keep(const char* runningProgram) {
  if (path_.empty()) return true;  // not started from an installed copy: nothing to keep
  hold_.reset(nullptr);
  if (fileExists(path_.c_str())) return true;
  // There is no earlier file left to lose: a failed copy leaves nothing worse.
  if (copyFileUtf8(runningProgram, path_.c_str()) && fileExists(path_.c_str())) {
    Log::write("LOG", "Put the uninstaller back: %s\n", path_.c_str());
    return true;
  }
  Log::write("ERR", "Unable to put the uninstaller back: %s\n", path_.c_str());
  return false;
}

bool KeptUninstaller::remove() {
  if (path_.empty()) return true;
  hold_.reset(nullptr);
  return deleteFileUtf8(path_.c_str()) || !fileExists(path_.c_str());
}
