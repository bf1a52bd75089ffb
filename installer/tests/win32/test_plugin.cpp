// Win32 only (files).
// The end-to-end tests' install-plugin.dll: each call of postInstall adds
// the line "called" to the marker file "plugin-called.txt" in the current
// folder (the installer's folder), so the test sees how often it ran.
#include "common/platform/win32/windows_api.h"

extern "C" __declspec(dllexport) int postInstall() {
  HANDLE file = CreateFileW(L"plugin-called.txt", FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, "called\n", 7, &written, nullptr);
  CloseHandle(file);
  return 0;
}
