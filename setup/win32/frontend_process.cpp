// Win32 only (kernel32 process calls): frontend.exe started from the
// extraction folder.
#include "setup/win32/frontend_process.h"

namespace {

// The system's limit for a command line, terminator included.
constexpr int kCommandLineCapacity = 32768;

// Appends a terminated text at `length`; false when it does not fit.
bool appendTo(wchar_t* line, int& length, const wchar_t* text) {
  for (; *text != 0; ++text) {
    if (length + 1 >= kCommandLineCapacity) return false;
    line[length++] = *text;
  }
  line[length] = 0;
  return true;
}

}  // namespace

bool runFrontend(const SetupPath& folder, const wchar_t* arguments, DWORD& exitCode) {
  SetupPath program = folder;
  if (!program.append(L"\\frontend.exe")) return false;
  // The quoted program path (an unquoted path with blanks would be split),
  // then the arguments exactly as setup.exe was given them.
  static wchar_t line[kCommandLineCapacity];
  int length = 0;
  line[0] = 0;
  if (!appendTo(line, length, L"\"") || !appendTo(line, length, program.c_str()) ||
      !appendTo(line, length, L"\""))
    return false;
  if (arguments != nullptr && *arguments != 0 &&
      (!appendTo(line, length, L" ") || !appendTo(line, length, arguments)))
    return false;

  STARTUPINFOW startup;
  GetStartupInfoW(&startup);  // the window state setup.exe was given passes on
  startup.cb = sizeof startup;
  startup.lpReserved = nullptr;
  startup.lpDesktop = nullptr;
  startup.lpTitle = nullptr;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  startup.dwFlags &= STARTF_USESHOWWINDOW;
  PROCESS_INFORMATION started;
  if (!CreateProcessW(program.c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &started))
    return false;
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  const bool read = GetExitCodeProcess(started.hProcess, &exitCode) != FALSE;
  CloseHandle(started.hProcess);
  return read;
}
