// Win32 only: the setup pipe's server end and the installer process
// (kernel32 named pipes, shell32 ShellExecuteExW).
#pragma once

#include "common/platform/win32/scoped_handle.h"
#include "frontend/install_run.h"

class Win32SetupPipe : public SetupPipeServer {
 public:
  // Duplex, first instance only, message type and read mode, blocking, at
  // most 2 instances, 1,024-byte buffers, default time-out and security.
  bool create(const WideChar* name) override;
  WriteResult write(const void* bytes, std::size_t n) override;
  bool read(std::uint32_t& value) override;
  void close() override { pipe_.reset(nullptr); }

 private:
  ScopedKernelHandle pipe_;
};

// installer.exe from the program's own folder, with that folder as the
// working folder, no parameters and the process handle kept.
class Win32InstallerProcess : public InstallerProcess {
 public:
  bool start(bool elevate, const char* arguments) override;
  bool isRunning() override;
  std::uint32_t waitForExitCode() override;
  void close() override { process_.reset(nullptr); }

 private:
  ScopedKernelHandle process_;
};
