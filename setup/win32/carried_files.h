// Win32 only: the files setup.exe carries, kept as its own resources in
// the layout of setup/carried_format.h (the names, an index of sizes and
// checksums, and one compressed stream of the files).
#pragma once

#include "setup/win32/path_text.h"

// True when `name` is a plain file name by Windows' path rule
// (common/windows_path_rule.h): one component, no ":" or control
// character, no trailing dot or space ("", "." and ".." among them).
bool isPlainFileName(const wchar_t* name);

// Writes every carried file of `module` into `folder` (no trailing
// backslash), decoding them as they are written and checking each against
// its size and checksum. Each file is created with CREATE_NEW, so nothing
// that exists already is opened or overwritten. Returns false at the first
// file that cannot be written or does not match, and when the resources are
// missing or damaged, the list is not valid UTF-8 ended by a line feed, or a
// name is not a plain file name; the files written so far (a damaged one
// included) stay for the caller to remove, and none of them may be run.
bool extractCarriedFiles(HMODULE module, const SetupPath& folder);
