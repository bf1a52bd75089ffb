// Win32 only (kernel32 process calls): frontend.exe started from the
// extraction folder.
#include "setup/win32/frontend_process.h"

bool runFrontend(const SetupPath& folder, DWORD& exitCode) {
  SetupPath program = folder;
  if (!program.append(L"\\frontend.exe")) return false;
  // The command line is the quoted program path: frontend.exe takes no
  // arguments, and an unquoted path with blanks would be split.
  SetupPath commandLine;
  if (!commandLine.append(L"\"") || !commandLine.append(program.c_str()) || !commandLine.append(L"\""))
    return false;
  wchar_t line[SetupPath::kCapacity];
  for (int i = 0; i <= commandLine.length(); ++i) line[i] = commandLine.c_str()[i];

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
