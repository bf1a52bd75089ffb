// Win32 only: the installation thread (a detached thread of the platform
// layer).
#include "frontend/win32/install_thread.h"

#include "common/platform/thread.h"
#include "common/platform/win32/windows_api.h"
#include "common/setup_status.h"
#include "frontend/install_run.h"
#include "frontend/win32/setup_pipe.h"

namespace {

class Win32ThreadRecord : public ThreadRecord {
 public:
  Win32ThreadRecord(Thread::Body body, void* argument) : thread_(body, argument) {}

 private:
  DetachedThread thread_;  // destroying it neither waits for nor stops the thread
};

void sleepFor(unsigned milliseconds) { Sleep(milliseconds); }

void installationThread(void* parameter) {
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
}

}  // namespace

void startInstallThread(const std::shared_ptr<InstallJob>& job) {
  auto share = std::make_unique<std::shared_ptr<InstallJob>>(job);
  std::unique_ptr<ThreadRecord> record;
  try {
    record = std::make_unique<Win32ThreadRecord>(&installationThread, share.get());
  } catch (const Thread::start_error&) {
    // No thread, no attempt: report it as a failed start.
    job->setStatus(static_cast<std::int32_t>(SetupStatus::LaunchFailed));
    return;
  }
  (void)share.release();  // now owned by the thread
  job->thread = std::move(record);
}
