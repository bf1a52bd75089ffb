// Win32 only: registry create and write.
#include "installer/win32/registry_key.h"

#include "common/log.h"

RegistryKey::RegistryKey(HKEY root, const WideChar* keyPath) {
  HKEY key = nullptr;
  const LONG status = RegCreateKeyExW(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                      nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    Log::write("ERR", "RegistryKey - error opening key: %s\n", toUtf8(keyPath).c_str());
    // Throwing from the constructor means that no RegistryKey exists without an open key, so the
    // setters need no check. registerUninstall catches this and returns false.
    throw 0;
  }
  key_.reset(key);
}

void RegistryKey::setText(const WideChar* name, const WideText& text) {
  // REG_SZ data is sized in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
  const DWORD bytes = static_cast<DWORD>((text.length() + 1) * sizeof(WideChar));
  RegSetValueExW(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

void RegistryKey::setNumber(const WideChar* name, std::uint32_t number) {
  const DWORD value = number;
  RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
}
