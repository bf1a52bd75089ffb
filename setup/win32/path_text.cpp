// Win32 only (no library calls): setup.exe's fixed-capacity paths.
#include "setup/win32/path_text.h"

void SetupPath::truncate(int length) {
  if (length < 0 || length >= length_) return;
  length_ = length;
  text_[length_] = 0;
}

bool SetupPath::append(const wchar_t* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  // The terminator needs a unit too: with 250 units held and a capacity of 260, 9 more fit and 10
  // are refused. Checked before anything is copied, so a refusal changes nothing.
  if (length_ + n >= kCapacity) return false;
  for (int i = 0; i < n; ++i) text_[length_ + i] = text[i];
  length_ += n;
  text_[length_] = 0;
  return true;
}

bool SetupPath::appendHex(unsigned long long value, int digits) {
  if (digits <= 0 || length_ + digits >= kCapacity) return false;
  // Fills from the last digit back; higher digits are dropped, so 0x1AF in 2 digits gives "af".
  for (int i = digits - 1; i >= 0; --i) {
    const unsigned nibble = static_cast<unsigned>(value & 0xF);
    text_[length_ + i] = static_cast<wchar_t>(nibble < 10 ? L'0' + nibble : L'a' + nibble - 10);
    value >>= 4;
  }
  length_ += digits;
  text_[length_] = 0;
  return true;
}
