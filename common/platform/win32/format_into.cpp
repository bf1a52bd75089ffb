// Win32 only: the C runtime's vsnprintf (msvcrt's _vsnprintf), not the
// C99 formatter that MinGW-w64 links into C++ programs in its place: every
// format the programs use (%s %d %u %x %lu %%) is the same in both, and
// the runtime's one is already in the system.
#include "common/text.h"

#include <cstdio>

void formatInto(char* out, std::size_t capacity, const char* format, va_list args) {
  _vsnprintf(out, capacity, format, args);
}
