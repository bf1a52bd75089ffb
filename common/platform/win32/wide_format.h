// Win32 only: formatting with a UTF-16 format, for texts that are built
// from platform strings (registry paths, module paths).
#pragma once

#include "common/text.h"

// A wide printf-style format (%s takes a wide string, as in the C
// runtime's wide functions) formatted into 1,040 UTF-16 units, cut to 1,039,
// then converted to UTF-8; empty when the UTF-8 form does not fit.
Utf8Text formatUtf8(const wchar_t* format, ...);
