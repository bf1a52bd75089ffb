// Win32 only (files).
// The end-to-end tests' install-plugin.dll: each call of postInstall adds
// one line to the marker file "plugin-called.txt" in the current folder
// (the installer's folder), so the test sees how often it ran. The line's
// word, "called", comes from the library it imports,
// install_test_plugin_dep.dll, which travels beside it: the plug-in loads
// only when that is found there.
#include "common/platform/win32/windows_api.h"

#include <cstring>

extern "C" __declspec(dllimport) const char* testPluginDependency();

extern "C" __declspec(dllexport) int postInstall() {
  HANDLE file = CreateFileW(L"plugin-called.txt", FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const char* word = testPluginDependency();
  DWORD written = 0;
  WriteFile(file, word, static_cast<DWORD>(std::strlen(word)), &written, nullptr);
  WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
  return 0;
}
