// Win32 only: whether this 32-bit process runs on 64-bit Windows (kernel32).
#include "frontend/win32/wow64.h"

#include "common/platform/win32/windows_api.h"

namespace {

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);

IsWow64ProcessFunction isWow64ProcessFunction() {
  // Looked up once; kernel32 stays loaded for the life of the process.
  static const IsWow64ProcessFunction function = reinterpret_cast<IsWow64ProcessFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  return function;
}

}  // namespace

bool isWow64() {
  const IsWow64ProcessFunction function = isWow64ProcessFunction();
  BOOL wow64 = FALSE;
  return function != nullptr && function(GetCurrentProcess(), &wow64) && wow64;
}
