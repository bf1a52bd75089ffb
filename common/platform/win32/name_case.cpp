// Win32 only: letter case folded as the system compares file names, by its
// own upper-case table (LCMapStringEx, invariant locale, LCMAP_UPPERCASE).
#include "common/platform/name_case.h"

#include "common/platform/win32/windows_api.h"

#include <cstring>
#include <string>

std::string foldedNameCase(const char* utf8) {
  const int length = static_cast<int>(std::strlen(utf8));
  if (length == 0) return std::string();
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, nullptr, 0);
  if (units <= 0) return std::string(utf8);  // not UTF-8: compared as it is
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, &wide[0], units);
  std::wstring upper(wide.size(), L'\0');
  // Upper-casing maps each unit to one unit, so the length stays.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), units, &upper[0], units,
                    nullptr, nullptr, 0) != units) {
    return std::string(utf8);
  }
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, upper.c_str(), units, nullptr, 0, nullptr, nullptr);
  std::string folded(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, upper.c_str(), units, &folded[0], bytes, nullptr, nullptr);
  }
  return folded;
}
