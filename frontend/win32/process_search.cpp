// Win32 only: the running-product search (kernel32 Toolhelp and process
// calls, psapi) and the 64-bit helper's start.
#include "frontend/win32/process_search.h"

#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/win32/program_folder.h"
#include "frontend/win32/wow64.h"

#include <cwchar>
#include <psapi.h>
#include <tlhelp32.h>

namespace {

// Looks for a running process by comparing full module paths, first in this process's own view of
// the system and then, under WOW64, through a helper program. isProgramRunningFrom converts the
// path and rejects an empty one before either search. That matters here, because a process that
// cannot be read yields an empty name, which would equal an empty expected path.
bool localProcessRunsFrom(const wchar_t* expected) {
  ScopedKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Declared inside the loop so that each process starts with an empty name and cannot match on
    // the previous one's path.
    wchar_t image[MAX_PATH] = {};
    ScopedKernelHandle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID));
    // A process that cannot be opened or read leaves the name empty.
    if (process) GetModuleFileNameExW(process.get(), nullptr, image, MAX_PATH);
    if (std::wcscmp(image, expected) == 0) return true;
  }
  return false;
}

// Asks 64bitrunning.exe; false when it cannot be started.
bool helperReportsRunning(const wchar_t* expected) {
  const WideText helper = programFolderFile(L"64bitrunning.exe");
  if (helper.empty()) return false;
  // CreateProcessW may write into its command line, so it gets this local buffer and not a
  // constant string.
  auto commandLine = helperCommandLine(helper.c_str(), expected);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &started))
    return false;
  ScopedKernelHandle process(started.hProcess);
  ScopedKernelHandle thread(started.hThread);
  // The exit code is the answer, so the helper must have ended: before that it would read as
  // STILL_ACTIVE (259), which is not zero and would count as running.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.get(), &exitCode)) return false;
  return exitCode != 0;
}

}  // namespace

// For a helper at C:\My App\h.exe and an expected path D:\a b.exe the line is "C:\My App\h.exe"
// D:\a b.exe, with quotes around the first path only.
FixedText<wchar_t, 780> helperCommandLine(const wchar_t* helperPath, const wchar_t* expectedPath) {
  using CommandLine = FixedText<wchar_t, 780>;
  CommandLine line;
  const bool quote = std::wcschr(helperPath, L' ') != nullptr;
  // Appends as much as fits: the whole line is cut to 779 units.
  auto add = [&line](const wchar_t* text) {
    // Room is worked out anew for each piece, so once the line is full the later pieces add
    // nothing.
    const std::size_t room = CommandLine::kMaxLength - line.length();
    const std::size_t n = std::wcslen(text);
    line.append(text, n < room ? n : room);
  };
  if (quote) add(L"\"");
  add(helperPath);
  if (quote) add(L"\"");
  add(L" ");
  add(expectedPath);
  return line;
}

bool isProgramRunningFrom(const char* expectedPath) {
  const WideText expected = toWide(expectedPath);
  if (expected.empty()) return false;
  // A local match settles the answer without the cost of starting a process.
  if (localProcessRunsFrom(expected.c_str())) return true;
  if (!isWow64()) return false;
  return helperReportsRunning(expected.c_str());
}
