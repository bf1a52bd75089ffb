// Win32 only: where the programs take libraries from. The programs are
// started from folders their user can write (Downloads, the temporary
// folder) and may run elevated, so no library may come from a folder that
// a planted file could fill.
#pragma once

#include "common/platform/win32/windows_api.h"

// Called first thing in every program's entry: from now on libraries that
// are loaded by name (the system's own delay loads included) come from the
// system folder only (SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32, looked up at run time: Windows 7 has it only
// with its update KB2533623). Without it, the current folder is at least
// taken out of the search (SetDllDirectoryW with an empty text); the
// program's own folder cannot be, there.
void restrictDllSearchToSystem();

// True when LoadLibraryExW takes the LOAD_LIBRARY_SEARCH_* flags (the
// documented test: kernel32 exports AddDllDirectory).
bool dllSearchFlagsSupported();

// A system library by name, from the system folder only (the manifest's
// side-by-side redirection, as of comctl32 version 6, still applies; where
// the flags are missing it is loaded by its full path in the system folder).
// Null when it cannot be loaded.
HMODULE loadSystemLibrary(const wchar_t* name);

// A library by full path whose own imports come from its folder and the
// system folder only (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_SYSTEM32; where the flags are missing,
// LOAD_WITH_ALTERED_SEARCH_PATH, which searches its folder first). Null when
// it cannot be loaded.
HMODULE loadLibraryFromItsFolder(const wchar_t* path);
