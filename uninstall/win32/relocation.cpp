// Win32 only: temporary copies, delete-on-close handles, CreateProcessW.
#include "uninstall/win32/relocation.h"

#include "common/log.h"
#include "common/platform/paths.h"
#include "uninstall/command_line.h"
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"

#include <shlwapi.h>

#include <vector>

namespace {

bool ownPath(WideText& path) {
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(WideText::kCapacity));
  // A result that fills the buffer may be cut: not used.
  if (n == 0 || n >= WideText::kCapacity) {
    path.clear();
    return false;
  }
  path.setLength(n);
  return true;
}

bool appendName(WideText& folder, const WideChar* name) {
  if (!PathAppendW(folder.data(), name)) {
    folder.clear();
    return false;
  }
  folder.syncLength();
  return true;
}

ScopedKernelHandle openDeleteOnClose(const WideText& path) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedKernelHandle handle(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, &inheritable,
                                        OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!handle) {
    const DWORD error = GetLastError();
    Log::write("ERR", "Cannot open the temporary copy %s (error %lu).\n",
               toUtf8(path.c_str()).c_str(), static_cast<unsigned long>(error));
  }
  return handle;
}

}  // namespace

CompanionFiles companionFiles() { return CompanionFiles{nullptr, 0}; }

Utf8Text runningProgram() {
  WideText path;
  if (!ownPath(path)) return Utf8Text();
  return toUtf8(path.c_str());
}

std::vector<std::uint8_t> runningProgramBytes() {
  WideText path;
  std::vector<std::uint8_t> bytes;
  if (!ownPath(path)) return bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != bytes.size()) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

Utf8Text programFolder() {
  WideText path;
  if (!ownPath(path)) return Utf8Text();
  PathRemoveFileSpecW(path.data());
  path.syncLength();
  return toUtf8(path.c_str());
}

void leaveInstallFolder() {
  const WideText temp = temporaryFolder();
  if (!temp.empty()) SetCurrentDirectoryW(temp.c_str());  // best effort
}

WideText fullPath(const WideChar* path) {
  WideText full;
  const DWORD n =
      GetFullPathNameW(path, static_cast<DWORD>(WideText::kCapacity), full.data(), nullptr);
  if (n == 0 || n >= WideText::kCapacity) return WideText();
  full.setLength(n);
  return full;
}

bool startRelocatedCopy(const char* installFolder, const RelocatedSwitches& switches) {
  WideText self;
  const WideText temp = temporaryFolder();
  if (!ownPath(self) || temp.empty()) return false;

  WideText copy;
  if (GetTempFileNameW(temp.c_str(), L"uninstall", 0, copy.data()) == 0) return false;
  copy.syncLength();
  CopyFileW(self.c_str(), copy.c_str(), FALSE);  // not checked: a bad copy fails to start

  WideText ownFolder = self;
  PathRemoveFileSpecW(ownFolder.data());
  ownFolder.syncLength();
  const CompanionFiles companions = companionFiles();
  std::vector<WideText> companionCopies;
  bool namesFit = true;
  for (std::size_t i = 0; i < companions.count; ++i) {
    WideText from = ownFolder;
    WideText to = temp;
    if (!appendName(from, companions.names[i]) || !appendName(to, companions.names[i])) {
      namesFit = false;
      continue;
    }
    CopyFileW(from.c_str(), to.c_str(), FALSE);  // failures show up when opening
    companionCopies.push_back(to);
  }

  const WideText folder = toWide(installFolder);
  RelocatedCommandLine commandLine;
  const bool commandFits =
      buildRelocatedCommandLine(commandLine, copy.c_str(), folder.c_str(), switches);

  // The companions first, the program copy last.
  std::vector<ScopedKernelHandle> handles;
  bool allOpen = namesFit;
  for (const WideText& path : companionCopies) {
    handles.push_back(openDeleteOnClose(path));
    allOpen = allOpen && static_cast<bool>(handles.back());
  }
  handles.push_back(openDeleteOnClose(copy));
  if (!handles.back()) {
    // Without its handle nothing would remove the unique file.
    DeleteFileW(copy.c_str());  // best effort
    allOpen = false;
  }
  if (!allOpen) return false;
  // An install folder that would not fit the command line is not cut; an
  // empty one would make the copy take itself for a first start.
  if (!commandFits || folder.empty()) {
    Log::write("ERR", "The install folder does not fit the copy's command line.\n");
    return false;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      NORMAL_PRIORITY_CLASS, nullptr, temp.c_str(), &startup, &process)) {
    const DWORD error = GetLastError();
    Log::write("ERR", "Cannot start the uninstaller copy (error %lu).\n",
               static_cast<unsigned long>(error));
    return false;
  }
  // Not waited for: its handles close on return with the delete-on-close
  // ones; the copy keeps its inherited ones.
  const ScopedKernelHandle thread(process.hThread);
  const ScopedKernelHandle started(process.hProcess);
  return true;
}

bool startCarrier() {
  WideChar commandLine[WideText::kCapacity] = L"explorer.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, nullptr, &startup, &process)) {
    const DWORD error = GetLastError();
    Log::write("ERR", "Cannot start the carrier process (error %lu).\n",
               static_cast<unsigned long>(error));
    return false;
  }
  // Never waited for and never continued: it stays stopped at its first
  // debug event until this program exits and the system ends it.
  const ScopedKernelHandle thread(process.hThread);
  const ScopedKernelHandle carrier(process.hProcess);
  return true;
}
