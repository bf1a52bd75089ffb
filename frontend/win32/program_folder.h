// Win32 only: the folder of the running program file (kernel32, shlwapi).
#pragma once

#include "common/text.h"

// The running program's folder, no trailing backslash; empty on failure.
WideText programFolder();
// That folder combined with a file name; empty past 259 units.
WideText programFolderFile(const wchar_t* name);
