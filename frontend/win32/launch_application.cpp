// Win32 only: starting the installed product (shell32, user32).
#include "frontend/win32/launch_application.h"

#include "common/log.h"
#include "common/platform/win32/windows_api.h"

#include <shellapi.h>

namespace {

bool openProgram(const char* installPath, const char* mainExe) {
  // Nothing named: nothing to start (reported like any failed start).
  if (installPath == nullptr || mainExe == nullptr || mainExe[0] == 0) return false;
  const auto program = formatWide<520>("%s\\%s", installPath, mainExe);
  const WideText folder = toWide(installPath);
  if (program.empty()) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No shell error box: the failure is reported once, by our own message.
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace

void launchApplication(const char* installPath, const char* mainExe) {
  if (openProgram(installPath, mainExe)) return;
  Log::write("ERR", "Error executing file\n");
  MessageBoxW(nullptr, L"Error launching application.\n\nPlease try running the program manually.",
              L"Unable to launch application", MB_OK | MB_ICONERROR);
}
