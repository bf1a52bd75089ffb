// What the setup dialog asks of the system besides its own window: the
// platform facts and checks, the folder picker and the installation
// thread. The Win32 form is frontend/win32/win32_dialog_services.h; the
// tests give scripted answers.
#pragma once

#include "common/text.h"

#include <memory>

class InstallJob;

class DialogServices {
 public:
  virtual ~DialogServices() = default;

  // True when the program runs as a 32-bit process on 64-bit Windows.
  virtual bool isWow64() = 0;
  // The program-files folder proposed at start, at most 259 units; never fails.
  virtual WideText defaultInstallBase() = 0;
  // True only when the current user may both read and write the folder.
  virtual bool hasReadWriteAccess(const WideChar* path) = 0;
  virtual bool pathExists(const WideChar* path) = 0;
  // The platform's path combining; false (and empty) past 259 units.
  virtual bool combinePath(WideText& out, const WideChar* folder, const WideChar* name) = 0;
  // True when a process runs from exactly this path (UTF-8).
  virtual bool isProgramRunning(const char* expectedPath) = 0;
  // Starts the installation thread for the job and stores its record in
  // job.thread; the thread shares ownership of the job, so the job outlives
  // the dialog for as long as the thread needs it.
  virtual void startInstallThread(const std::shared_ptr<InstallJob>& job) = 0;
};
