// Win32 only: one registry key created or opened for writing.
#pragma once

#include "common/platform/win32/scoped_handle.h"
#include "common/text.h"

#include <cstdint>

class RegistryKey {
 public:
  // Creates the key under root (with any missing keys above it) or opens it
  // if it exists: non-volatile, KEY_WRITE, no registry-view flag (a 32-bit
  // program works in the 32-bit view), default security. On failure logs
  // "RegistryKey - error opening key: %s\n" on "ERR" and raises the int 0.
  RegistryKey(HKEY root, const WideChar* keyPath);

  // Best effort: a value that cannot be written is not reported.
  void setText(const WideChar* name, const WideText& text);
  void setNumber(const WideChar* name, std::uint32_t number);

 private:
  ScopedRegistryKey key_;
};
