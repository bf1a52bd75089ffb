// Win32 only: the dialog's system services (kernel32, advapi32 registry,
// shell32 folders).
#pragma once

#include "common/platform/win32/windows_api.h"
#include "frontend/dialog_services.h"

// "ProgramFilesDir" of the machine's CurrentVersion key (the 64-bit view
// when isWow64), else the shell's program-files folder.
WideText defaultInstallBase();

class Win32DialogServices : public DialogServices {
 public:
  bool isWow64() override;
  WideText defaultInstallBase() override;
  bool hasReadWriteAccess(const WideChar* path) override;
  bool pathExists(const WideChar* path) override;
  bool combinePath(WideText& out, const WideChar* folder, const WideChar* name) override;
  bool isProgramRunning(const char* expectedPath) override;
  void startInstallThread(const std::shared_ptr<InstallJob>& job) override;
};
