// Win32 only: the installation thread (kernel32 threads).
#include "frontend/win32/install_thread.h"

#include "common/platform/win32/scoped_handle.h"
#include "common/setup_status.h"
#include "frontend/install_run.h"
#include "frontend/win32/setup_pipe.h"

namespace {

class Win32ThreadRecord : public ThreadRecord {
 public:
  Win32ThreadRecord(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
  DWORD id() const { return id_; }
  void waitUntilEnded() override { WaitForSingleObject(handle_.get(), INFINITE); }

 private:
  ScopedKernelHandle handle_;  // closing it neither waits for nor stops the thread
  DWORD id_;
};

void sleepFor(unsigned milliseconds) { Sleep(milliseconds); }

DWORD WINAPI installationThread(void* parameter) {
  // The thread's own share of the job, handed over by startInstallThread.
  std::unique_ptr<std::shared_ptr<InstallJob>> share(
      static_cast<std::shared_ptr<InstallJob>*>(parameter));
  InstallJob& job = **share;
  try {
    Win32SetupPipe pipe;
    Win32InstallerProcess installer;
    runInstallation(job, pipe, installer, &sleepFor);
  } catch (...) {
    // Nothing in the run raises; should memory run out, the dialog must
    // still leave the Installing page.
    job.setStatus(static_cast<std::int32_t>(SetupStatus::UnexpectedError));
  }
  return 0;
}

}  // namespace

void startInstallThread(const std::shared_ptr<InstallJob>& job) {
  auto share = std::make_unique<std::shared_ptr<InstallJob>>(job);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &installationThread, share.get(), 0, &id);
  if (thread == nullptr) {
    // No thread, no attempt: report it as a failed start.
    job->setStatus(static_cast<std::int32_t>(SetupStatus::LaunchFailed));
    return;
  }
  (void)share.release();  // now owned by the thread
  job->thread = std::make_unique<Win32ThreadRecord>(thread, id);
}
