// A test tool that runs a command line as a deployment tool does: started
// as it stands (no application name, so the platform splits it, as the
// system does for a registered uninstall command), waited for until its
// process ends, its exit code read. Meanwhile it watches for windows, and
// afterwards for what must be gone soon after that process's exit.
//
//   unattended.exe [OPTIONS] -- COMMAND_LINE
//   unattended.exe [OPTIONS] --run-value ROOT\KEY NAME
//
// The second form takes the command line from a REG_SZ value (ROOT is HKLM
// or HKCU), the way the system reads a registered QuietUninstallString.
// COMMAND_LINE is the rest of this tool's own command line after " -- ".
//
//   --limit SECONDS   how long the command may run (default 120): it is
//                     then ended, and this tool exits 1
//   --hold PATH       holds PATH open, sharing reading only (so that it
//                     cannot be deleted), until the checks are done
//   --gone PATH       a file or folder that must be gone within 2 s of the
//                     process's exit
//   --gone-key ROOT\KEY  a registry key that must be gone so
//   --gone-new FOLDER\PATTERN  no file matching PATTERN in FOLDER that was
//                     not there before the start may be left 2 s after it
//
// Prints, one per line: "exit CODE"; "window TITLE" for each visible
// top-level window that any process of the run (the started one and
// whatever it starts) showed, from its start until every such process has
// ended; "windows N"; for each check "gone WHAT after MS ms" or "left
// WHAT". Exits 0 when the command ran (the caller judges the lines), 1 when
// it did not end within the limit, 2 on a usage or start error.
#include "common/platform/win32/windows_api.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGoneWithinMs = 2000;

void printUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n > 1) {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(n - 1), stdout);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool splitKey(const std::wstring& text, HKEY& root, std::wstring& path) {
  const std::size_t slash = text.find(L'\\');
  if (slash == std::wstring::npos) return false;
  const std::wstring name = text.substr(0, slash);
  if (name == L"HKLM") {
    root = HKEY_LOCAL_MACHINE;
  } else if (name == L"HKCU") {
    root = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  path = text.substr(slash + 1);
  return true;
}

bool keyExists(const std::wstring& text) {
  HKEY root;
  std::wstring path;
  if (!splitKey(text, root, path)) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool readValue(const std::wstring& keyText, const std::wstring& name, std::wstring& value) {
  HKEY root;
  std::wstring path;
  if (!splitKey(keyText, root, path)) return false;
  wchar_t buffer[2048] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  if (RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_REG_SZ, &type, buffer, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = buffer;
  return true;
}

std::set<std::wstring> matches(const std::wstring& pattern) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.insert(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

struct Check {
  enum Kind { kPath, kKey, kNew } kind;
  std::wstring what;
  std::set<std::wstring> before;  // kNew: the matches before the start
  bool done = false;

  // True once what must be gone is gone.
  bool gone() const {
    switch (kind) {
      case kPath: return GetFileAttributesW(what.c_str()) == INVALID_FILE_ATTRIBUTES;
      case kKey: return !keyExists(what);
      case kNew:
        for (const std::wstring& name : matches(what)) {
          if (before.count(name) == 0) return false;
        }
        return true;
    }
    return true;
  }
};

struct Watch {
  HANDLE job;
  std::set<HWND> seen;
  std::set<DWORD> processes;  // every process id the job has held
};

// Adds the ids of the job's processes to the watch (Wine refuses
// IsProcessInJob on another process's handle, so the job's list is read).
void noteProcesses(Watch& watch) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } ids{};
  ids.list.NumberOfAssignedProcesses = 64;
  if (!QueryInformationJobObject(watch.job, JobObjectBasicProcessIdList, &ids, sizeof ids,
                                 nullptr)) {
    return;
  }
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    watch.processes.insert(static_cast<DWORD>(ids.list.ProcessIdList[i]));
  }
}

void noteWindows(Watch& watch);

BOOL CALLBACK noteWindow(HWND window, LPARAM context) {
  Watch& watch = *reinterpret_cast<Watch*>(context);
  if (!IsWindowVisible(window) || watch.seen.count(window) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (watch.processes.count(pid) == 0) return TRUE;
  watch.seen.insert(window);
  wchar_t title[512] = {};
  GetWindowTextW(window, title, 512);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  printUtf8(std::wstring(L"window ") + title + L" (" + className + L")");
  return TRUE;
}

void noteWindows(Watch& watch) {
  noteProcesses(watch);
  EnumWindows(noteWindow, reinterpret_cast<LPARAM>(&watch));
}

bool jobEmpty(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                 sizeof accounting, nullptr)) {
    return true;
  }
  return accounting.ActiveProcesses == 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: unattended [--limit S] [--hold PATH] [--gone PATH] [--gone-key KEY] "
               "[--gone-new PATTERN] (-- COMMAND_LINE | --run-value KEY NAME)\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  double limitSeconds = 120;
  std::wstring hold;
  std::vector<Check> checks;
  std::wstring commandLine;
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--") break;
    if (option == L"--run-value") {
      if (i + 2 >= argc || !readValue(argv[i + 1], argv[i + 2], commandLine)) {
        std::fprintf(stderr, "unattended: cannot read the command line from the registry\n");
        return 2;
      }
      i = argc;
      break;
    }
    if (i + 1 >= argc) return usage();
    const std::wstring value = argv[++i];
    if (option == L"--limit") {
      limitSeconds = std::wcstod(value.c_str(), nullptr);
    } else if (option == L"--hold") {
      hold = value;
    } else if (option == L"--gone") {
      checks.push_back({Check::kPath, value, {}});
    } else if (option == L"--gone-key") {
      checks.push_back({Check::kKey, value, {}});
    } else if (option == L"--gone-new") {
      checks.push_back({Check::kNew, value, matches(value)});
    } else {
      return usage();
    }
  }
  if (commandLine.empty()) {
    // The command line as this tool was given it, after " -- ".
    const wchar_t* own = GetCommandLineW();
    const wchar_t* rest = std::wcsstr(own, L" -- ");
    if (i >= argc || rest == nullptr) return usage();
    commandLine = rest + 4;
  }

  HANDLE held = INVALID_HANDLE_VALUE;
  if (!hold.empty()) {
    held = CreateFileW(hold.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "unattended: cannot hold the file (error %lu)\n", GetLastError());
      return 2;
    }
  }

  Watch watch{CreateJobObjectW(nullptr, nullptr), {}, {}};
  if (watch.job == nullptr) return 2;
  // Wine starts its desktop process for the first program that uses the
  // desktop; started now, it is not counted as part of the run.
  GetDesktopWindow();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      L"C:\\", &startup, &process)) {
    std::fprintf(stderr, "unattended: cannot start the command (error %lu)\n", GetLastError());
    return 2;
  }
  if (!AssignProcessToJobObject(watch.job, process.hProcess)) {
    std::fprintf(stderr, "unattended: cannot watch the command (error %lu)\n", GetLastError());
    TerminateProcess(process.hProcess, 2);
    return 2;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  const DWORD start = GetTickCount();
  const DWORD limitMs = static_cast<DWORD>(limitSeconds * 1000);
  bool ended = false;
  for (;;) {
    noteWindows(watch);
    if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
    if (GetTickCount() - start > limitMs) break;
  }
  if (!ended) {
    TerminateJobObject(watch.job, 1);
    std::fprintf(stderr, "unattended: the command did not end within %.0f s\n", limitSeconds);
    std::printf("windows %u\n", static_cast<unsigned>(watch.seen.size()));
    return 1;
  }
  const DWORD exited = GetTickCount();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit %lu\n", static_cast<unsigned long>(code));
  std::fflush(stdout);

  // What the run leaves running is still watched for windows, while the
  // checks wait for what must go.
  for (;;) {
    noteWindows(watch);
    const DWORD after = GetTickCount() - exited;
    bool pending = false;
    for (Check& check : checks) {
      if (check.done) continue;
      if (check.gone()) {
        check.done = true;
        printUtf8(L"gone " + check.what + L" after " + std::to_wstring(after) + L" ms");
      } else if (after > kGoneWithinMs) {
        check.done = true;
        printUtf8(L"left " + check.what);
      } else {
        pending = true;
      }
    }
    if (!pending && jobEmpty(watch.job)) break;
    if (GetTickCount() - start > limitMs) {
      TerminateJobObject(watch.job, 1);
      break;
    }
    Sleep(5);
  }
  std::printf("windows %u\n", static_cast<unsigned>(watch.seen.size()));
  std::fflush(stdout);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  CloseHandle(process.hProcess);
  return 0;
}
