// Win32 only: comctl32 through GetProcAddress.
#include "frontend/win32/common_controls.h"

#include "common/platform/win32/dll_search.h"

#include <commctrl.h>

void registerProgressBarClass() {
  // Kept loaded: the classes it registers live in it.
  HMODULE library = loadSystemLibrary(L"comctl32.dll");
  if (library == nullptr) return;
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<InitFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
  if (init == nullptr) return;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_PROGRESS_CLASS;
  init(&controls);
}
