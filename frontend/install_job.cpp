/*
 * Guards the numbers that the dialog's thread and the installation thread exchange; each call
 * locks for itself, so two getters in a row may see values from different moments.
 */
#include "frontend/install_job.h"

void InstallJob::setProgress(std::int32_t value) {
  LightMutexGuard guard(lock_);
  progress_ = value;
}

std::int32_t InstallJob::getProgress() {
  LightMutexGuard guard(lock_);
  return progress_;
}

void InstallJob::setStatus(std::int32_t value) {
  LightMutexGuard guard(lock_);
  status_ = value;
}

std::int32_t InstallJob::getStatus() {
  LightMutexGuard guard(lock_);
  return status_;
}

void InstallJob::setUnexpectedExit(std::uint32_t code) {
  LightMutexGuard guard(lock_);
  unexpectedExit_ = code;
}

// Meaningful once getStatus has returned a final status.
std::uint32_t InstallJob::getUnexpectedExit() {
  LightMutexGuard guard(lock_);
  return unexpectedExit_;
}
