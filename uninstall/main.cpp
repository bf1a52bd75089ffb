// The uninstaller's entry: the wide GUI entry function. Only the command
// line is used; the exit code is runUninstall's.
#include "uninstall/win32/uninstall_program.h"

#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/windows_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  restrictDllSearchToSystem();
  return runUninstall(GetCommandLineW());
}
