// Win32 only: the one door to <windows.h>. Every Win32 source includes this
// header instead of <windows.h>, so the target version and the narrowing
// macros are the same everywhere.
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // Windows 7: IFileOpenDialog, BCM_SETSHIELD
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>
