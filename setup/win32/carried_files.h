// Win32 only: the files setup.exe carries, kept as its own resources.
//
// Resource layout (type RT_RCDATA), written by scripts/build-installer:
//   id 1        the file names, UTF-8, each ended by a line feed, in order
//   id 2, 3...  the files' bytes, one resource per name, in the same order
#pragma once

#include "setup/win32/path_text.h"

// The names' resource id; the file of the n-th name (from 0) is
// kFirstCarriedFile + n.
constexpr int kCarriedNames = 1;
constexpr int kFirstCarriedFile = 2;

// True when `name` is a plain file name by Windows' path rule
// (common/windows_path_rule.h): one component, no ":" or control
// character, no trailing dot or space ("", "." and ".." among them).
bool isPlainFileName(const wchar_t* name);

// Writes every carried file of `module` into `folder` (no trailing
// backslash). Each file is created with CREATE_NEW, so nothing that exists
// already is opened or overwritten. Returns false at the first file that
// cannot be written, and when the resources are missing, the list is not
// valid UTF-8 ended by a line feed, or a name is not a plain file name; the
// files written so far stay for the caller to remove.
bool extractCarriedFiles(HMODULE module, const SetupPath& folder);
