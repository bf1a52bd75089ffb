// Win32 only: fixed-capacity UTF-16 paths for setup.exe, which runs without
// a C or C++ run-time library (no <cwchar>, no std::wstring).
#pragma once

#include "common/platform/win32/windows_api.h"

// A path of at most MAX_PATH - 1 units and its terminator. Appending
// reports overflow and then leaves the text as it was.
class SetupPath {
 public:
  static constexpr int kCapacity = MAX_PATH;

  SetupPath() { text_[0] = 0; }
  const wchar_t* c_str() const { return text_; }
  int length() const { return length_; }
  // Cuts the text back to `length` units (no more than it holds).
  void truncate(int length);
  // Appends a terminated text; false when it does not fit.
  bool append(const wchar_t* text);
  // Appends `digits` lower-case hexadecimal digits of `value`, the most
  // significant first; false when they do not fit.
  bool appendHex(unsigned long long value, int digits);

 private:
  wchar_t text_[kCapacity];
  int length_ = 0;
};
