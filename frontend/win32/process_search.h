// Win32 only: whether a process runs from a given program file (kernel32
// Toolhelp and process calls, psapi).
#pragma once

#include "common/text.h"

// True when the main module of some process is exactly this path (UTF-8,
// compared case-sensitively as UTF-16). On 64-bit Windows the helper
// "64bitrunning.exe" beside the program is asked too, since a 32-bit
// process cannot read the module paths of 64-bit ones.
bool isProgramRunningFrom(const char* expectedPath);

// The helper's command line: its path, quoted when it holds a space, one
// space and the expected path unquoted; cut to 779 units.
FixedText<wchar_t, 780> helperCommandLine(const wchar_t* helperPath, const wchar_t* expectedPath);
