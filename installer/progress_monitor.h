// The unpacker's listener during an install: records every folder and file
// in the uninstall manifest and turns the unpacker's positions into
// percentages on the setup pipe.
#pragma once

#include "installer/install_context.h"
#include "installer/uninstall_manifest.h"
#include "pack/packer.h"

#include <cstdint>
#include <set>
#include <string>

// doneBytes * 100 / totalBytes, rounded down, without 32-bit overflow; at
// most 99, since 100 is sent once, as the last message of a good install.
// 0 when totalBytes is 0.
std::uint32_t progressPercentage(std::uint32_t doneBytes, std::uint32_t totalBytes);

class ProgressMonitor final : public Packer::Listener {
 public:
  // Borrows both; totalBytes is the size of every payload resource.
  ProgressMonitor(UninstallManifest& manifest, InstallContext& context, std::uint32_t totalBytes);

  // Both record the path under the destination as its base, each folder
  // once. Both first record the folders above the path (the destination
  // itself and each folder between) that are not recorded yet: the unpacker
  // reports only the folders it creates, and a folder left by a run that was
  // stopped must still go when the product is removed (the uninstaller
  // removes a recorded folder only when it is empty, so a folder that holds
  // anything else stays).
  void onFile(const char* destination, const char* name) override;
  void onDirectory(const char* destination, const char* relativePath) override;
  // Adds what the position moved since the last report in this pack, then
  // reports the percentage. The pack's size is not used.
  void onProgress(std::uint32_t position, std::uint32_t packSize) override;

  // Before each pack: positions start again at 0.
  void startPack() { packPosition_ = 0; }
  std::uint32_t doneBytes() const { return doneBytes_; }

 private:
  UninstallManifest& manifest_;
  InstallContext& context_;
  std::uint32_t totalBytes_;
  std::uint32_t doneBytes_ = 0;
  std::uint32_t packPosition_ = 0;
  std::set<std::string> folders_;  // destination, a line feed, relative path

  void recordFolder(const char* destination, const std::string& relativePath);
  void recordFoldersAbove(const char* destination, const char* relativePath);
};
