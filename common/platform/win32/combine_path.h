// Win32 only: the platform's path combining for folders handed to the system.
#pragma once

#include "common/text.h"

// One backslash between folder and name, "." and ".." resolved
// (PathCombineW). False, and an empty result, past 259 units.
bool combinePath(WideText& out, const WideChar* folder, const WideChar* name);
