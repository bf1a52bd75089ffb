// Win32 only: the installation thread (kernel32 threads).
#pragma once

#include "frontend/install_job.h"

#include <memory>

// Starts one attempt on a new thread and stores its record in job.thread,
// replacing an earlier attempt's. The thread holds its own share of the job
// until it ends, so closing the dialog in the middle frees nothing it uses.
void startInstallThread(const std::shared_ptr<InstallJob>& job);
