/*
 * Follows the unpacker's callbacks and feeds two outputs: paths go to the uninstall manifest, byte
 * positions become percentages in the context. The set of folders already seen and the running
 * byte count last for the whole run, while the position belongs to one pack and relies on
 * startPack before each.
 */
#include "installer/progress_monitor.h"

#include "common/log.h"

std::uint32_t progressPercentage(std::uint32_t doneBytes, std::uint32_t totalBytes) {
  if (totalBytes == 0) return 0;
  // The product needs 64 bits: 50,000,000 bytes times 100 is already beyond the 32-bit range.
  const std::uint64_t percentage = static_cast<std::uint64_t>(doneBytes) * 100 / totalBytes;
  return percentage < 99 ? static_cast<std::uint32_t>(percentage) : 99;
}

ProgressMonitor::ProgressMonitor(UninstallManifest& manifest, InstallContext& context,
                                 std::uint32_t totalBytes)
    : manifest_(manifest), context_(context), totalBytes_(totalBytes) {}

void ProgressMonitor::recordFolder(const char* destination, const std::string& relativePath) {
  // The insert fails for a folder already recorded. The line feed keeps destination and path
  // apart, so "a" with "bc" and "ab" with "c" give different keys.
  if (!folders_.insert(std::string(destination) + '\n' + relativePath).second) return;
  manifest_.recordPath(destination, relativePath.c_str());
}

void ProgressMonitor::recordFoldersAbove(const char* destination, const char* relativePath) {
  const std::string path = relativePath;
  recordFolder(destination, std::string());
  // For "a/b/c.txt" this records "a" and then "a/b", parents first; the last part is left to the
  // caller.
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    recordFolder(destination, path.substr(0, slash));
  }
}

void ProgressMonitor::onFile(const char* destination, const char* name) {
  Log::write("LOG", "Installed %s/%s\n", destination, name);
  recordFoldersAbove(destination, name);
  manifest_.recordPath(destination, name);
}

void ProgressMonitor::onDirectory(const char* destination, const char* relativePath) {
  if (*relativePath != 0) recordFoldersAbove(destination, relativePath);
  recordFolder(destination, relativePath);
}

void ProgressMonitor::onProgress(std::uint32_t position, std::uint32_t /*packSize*/) {
  // Positions 400 and then 1000 add 400 and 600. Without the reset in startPack, a smaller first
  // position in the next pack would wrap this unsigned difference.
  const std::uint32_t delta = position - packPosition_;
  packPosition_ = position;
  doneBytes_ += delta;
  context_.reportProgress(progressPercentage(doneBytes_, totalBytes_));
}
