// demo.exe: the sample product's main program. It only says where it runs
// from, and stays open until the message is closed (which is what the
// front end's "already running" check looks for).
#include "common/platform/win32/windows_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  wchar_t text[MAX_PATH + 64];
  wsprintfW(text, L"Zet Demo is installed and running from\n%s", path);
  MessageBoxW(nullptr, text, L"Zet Demo", MB_OK | MB_ICONINFORMATION);
  return 0;
}
