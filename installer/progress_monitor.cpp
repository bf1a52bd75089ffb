#include "installer/progress_monitor.h"

std::uint32_t progressPercentage(std::uint32_t doneBytes, std::uint32_t totalBytes) {
  if (totalBytes == 0) return 0;
  const std::uint64_t percentage = static_cast<std::uint64_t>(doneBytes) * 100 / totalBytes;
  return percentage < 99 ? static_cast<std::uint32_t>(percentage) : 99;
}

ProgressMonitor::ProgressMonitor(UninstallManifest& manifest, InstallContext& context,
                                 std::uint32_t totalBytes)
    : manifest_(manifest), context_(context), totalBytes_(totalBytes) {}

void ProgressMonitor::onFile(const char* destination, const char* name) {
  manifest_.recordPath(destination, name);
}

void ProgressMonitor::onDirectory(const char* destination, const char* relativePath) {
  manifest_.recordPath(destination, relativePath);
}

void ProgressMonitor::onProgress(std::uint32_t position, std::uint32_t /*packSize*/) {
  const std::uint32_t delta = position - packPosition_;
  packPosition_ = position;
  doneBytes_ += delta;
  context_.reportProgress(progressPercentage(doneBytes_, totalBytes_));
}
