// Win32 only: the dialog's system services (kernel32, advapi32 registry,
// shell32 folders).
#include "frontend/win32/win32_dialog_services.h"

#include "common/log.h"
#include "common/platform/win32/combine_path.h"
#include "common/platform/win32/scoped_handle.h"
#include "frontend/win32/access_check.h"
#include "frontend/win32/install_thread.h"
#include "frontend/win32/process_search.h"
#include "frontend/win32/wow64.h"

#include <shlobj.h>

namespace {

// Supplies the dialog with answers about the system, mostly by forwarding each member to a free
// function. The one longer piece of work is the default install base, read from the registry with
// the shell's folder as the second source.
constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

}  // namespace

WideText defaultInstallBase() {
  // Without KEY_WOW64_64KEY a 32-bit process would be redirected to the 32-bit view of the key.
  const REGSAM access = isWow64() ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, access, &raw) != ERROR_SUCCESS) {
    Log::write("ERR", "RegistryKey - error opening key: %s\n",
               "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
  } else {
    ScopedRegistryKey key(raw);
    WideText value;
    // 518 bytes are 259 UTF-16 units; a longer value makes the query fail and leads to the
    // fallback.
    DWORD bytes = 518;
    const LONG read = RegQueryValueExW(key.get(), L"ProgramFilesDir", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(value.data()), &bytes);
    // An odd byte count cannot be whole UTF-16 units.
    if (read == ERROR_SUCCESS && bytes % 2 == 0 && bytes / 2 <= WideText::kMaxLength) {
      // "C:\Program Files" stored with its terminator is 34 bytes: the length is first set to 17,
      // then corrected to 16.
      value.setLength(bytes / 2);
      // The stored count includes the value's own terminator when it has one.
      value.syncLength();
      return value;
    }
    Log::write("ERR", "Error getting program files\n");
  }
  // Reached when the key does not open and also when its value is unusable.
  WideText fallback;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT,
                                 fallback.data())))
    fallback.syncLength();
  else fallback.clear();
  return fallback;
}

// The leading :: selects the free function; without it the member would call itself without end.
// The same holds for the other members that share a name with their function.
bool Win32DialogServices::isWow64() { return ::isWow64(); }

WideText Win32DialogServices::defaultInstallBase() { return ::defaultInstallBase(); }

bool Win32DialogServices::hasReadWriteAccess(const WideChar* path) {
  return ::hasReadWriteAccess(path);
}

bool Win32DialogServices::pathExists(const WideChar* path) {
  // Files and folders both count as existing; a path whose attributes cannot be read counts as
  // missing.
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool Win32DialogServices::combinePath(WideText& out, const WideChar* folder, const WideChar* name) {
  return ::combinePath(out, folder, name);
}

bool Win32DialogServices::isProgramRunning(const char* expectedPath) {
  return isProgramRunningFrom(expectedPath);
}

void Win32DialogServices::startInstallThread(const std::shared_ptr<InstallJob>& job) {
  ::startInstallThread(job);
}
