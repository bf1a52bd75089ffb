// Win32 only: formatUtf8 over the C runtime's wide formatting.
#include "common/platform/win32/wide_format.h"

#include <cstdio>
#include <cwchar>

Utf8Text formatUtf8(const wchar_t* format, ...) {
  wchar_t wide[Utf8Text::kCapacity];
  va_list args;
  va_start(args, format);
  _vsnwprintf(wide, Utf8Text::kCapacity, format, args);
  va_end(args);
  wide[Utf8Text::kCapacity - 1] = 0;  // a cut result is left unterminated
  return toUtf8(wide);
}
