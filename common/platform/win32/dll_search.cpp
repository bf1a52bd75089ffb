// Win32 only: the process's library search (kernel32). Apart from the
// loading of single libraries (dll_load.cpp), so that the programs that only
// restrict the search (setup.exe, 64bitrunning.exe, which link no C run-time
// library) import nothing more.
#include "common/platform/win32/dll_search.h"

namespace {

FARPROC kernel32Function(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel != nullptr ? GetProcAddress(kernel, name) : nullptr;
}

}  // namespace

void restrictDllSearchToSystem() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(kernel32Function("SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryW(L"");
}

bool dllSearchFlagsSupported() { return kernel32Function("AddDllDirectory") != nullptr; }
