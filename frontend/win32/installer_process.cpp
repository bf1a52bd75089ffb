// Win32 only: starting installer.exe through the shell and waiting for it
// (shell32, kernel32).
#include "common/setup_status.h"
#include "frontend/win32/program_folder.h"
#include "frontend/win32/setup_pipe.h"

#include <shellapi.h>

bool Win32InstallerProcess::start(bool elevate, const char* arguments) {
  const WideText folder = programFolder();
  const WideText program = programFolderFile(L"installer.exe");
  if (folder.empty() || program.empty()) return false;
  const auto parameters = toWide<1040>(arguments);
  // Arguments that do not convert must not start installer without them.
  if (parameters.empty() && arguments != nullptr && arguments[0] != 0) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No shell error box: a failed start is reported once, by the dialog's
  // own failure message.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = elevate ? L"runas" : L"open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  process_.reset(info.hProcess);
  // Success without a process handle (a start handed to another program)
  // leaves nothing to wait for: count it as not started.
  return static_cast<bool>(process_);
}

bool Win32InstallerProcess::isRunning() {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::uint32_t Win32InstallerProcess::waitForExitCode() {
  if (!process_) return static_cast<std::uint32_t>(SetupStatus::UnexpectedError);
  // Without the end of the process its "exit code" would be STILL_ACTIVE.
  if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0)
    return static_cast<std::uint32_t>(SetupStatus::UnexpectedError);
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code))
    return static_cast<std::uint32_t>(SetupStatus::UnexpectedError);
  return code;
}
