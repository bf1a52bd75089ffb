// Win32 only: RegDeleteKeyW.
#include "uninstall/win32/system_registry.h"

#include "common/platform/win32/windows_api.h"

void SystemRegistry::deleteKey(Root root, const WideChar* path) {
  const HKEY hive = root == Root::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  RegDeleteKeyW(hive, path);  // best effort: what cannot go stays, silently
}
