// Win32 only: the folder setup.exe unpacks into, and its removal.
#pragma once

#include "setup/win32/path_text.h"

// A source of random numbers for folder names: RtlGenRandom in the
// program; tests give a sequence of their own.
using RandomSource = bool (*)(unsigned long long& value);

// The system's random number generator (advapi32's RtlGenRandom).
bool systemRandom(unsigned long long& value);

// Creates a new folder "setup-" + 16 hexadecimal digits inside `parent`
// (a folder path ending with a backslash, as GetTempPathW gives it) and
// returns its path without a trailing backslash in `folder`. The temporary
// folder is writable by others on some systems, so an existing folder of
// the name is never used: CreateDirectoryW must create it, and a name that
// exists already is given up for a new random one (at most 64 names).
// Returns false, with `folder` empty, when no folder could be created: the
// path is too long, the random source failed, creation failed for another
// reason than an existing name, or every name was taken.
bool createExtractionFolder(const wchar_t* parent, RandomSource random, SetupPath& folder);

// Removes `folder` with everything inside; a junction or other reparse
// point inside is removed as a link, never followed. Returns true when the
// folder is gone. A file still in use (a program started from the folder
// that is still running) makes it return false with the rest removed.
bool removeFolderTree(const SetupPath& folder);
