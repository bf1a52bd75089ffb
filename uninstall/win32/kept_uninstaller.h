// Win32 only: the uninstaller file that the registration starts, during a
// removal. It is held open against deletion while the listed files go, so
// that it is still in place, whole, when something stays and a later
// uninstall needs it; only when nothing stays is it removed, last.
#pragma once

#include "common/platform/win32/scoped_handle.h"
#include "common/text.h"

class KeptUninstaller {
 public:
  // path: the listed copy of this program (UTF-8), empty for none. Opens it
  // for reading with deletion and writing refused to others; when that
  // fails (the file is gone, say) nothing is held.
  explicit KeptUninstaller(const char* path);

  // Something stays: the file must be there for the later uninstall. Held
  // or not deleted, it is the one that was installed; when it went (the
  // hold failed), runningProgram is copied there and the copy is checked.
  // False, with "ERR" logged, when there is a path and no file at it
  // afterwards.
  bool keep(const char* runningProgram);

  // Nothing stays: lets go of the file and deletes it. False when it is
  // still there (the silent first start runs from it until it has read the
  // result: call again once it has ended).
  bool remove();

  const char* path() const { return path_.c_str(); }

 private:
  TextCopy path_;
  ScopedKernelHandle hold_;
};
