// install-plugin.dll: the sample product's post-install step. The installer
// loads it from its temporary folder after the files are in place and calls
// postInstall once. This one only reports itself on the debugger output; a
// real product might register a file type or warm a cache here.
#include "common/platform/win32/windows_api.h"

extern "C" __declspec(dllexport) int postInstall() {
  OutputDebugStringW(L"Zet Demo: post-install step ran\n");
  return 0;
}
