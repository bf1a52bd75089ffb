// Win32 only: the folder of the running program file (kernel32, shlwapi).
#include "frontend/win32/program_folder.h"

#include "common/platform/win32/combine_path.h"
#include "common/platform/win32/windows_api.h"

#include <shlwapi.h>

WideText programFolder() {
  WideText folder;
  const DWORD n =
      GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(WideText::kCapacity));
  // A result of the whole buffer means the path was cut: unusable.
  if (n == 0 || n >= WideText::kCapacity) {
    folder.clear();
    return folder;
  }
  folder.setLength(n);
  PathRemoveFileSpecW(folder.data());
  folder.syncLength();
  return folder;
}

WideText programFolderFile(const wchar_t* name) {
  const WideText folder = programFolder();
  WideText path;
  if (!folder.empty()) combinePath(path, folder.c_str(), name);
  return path;
}
