// The job record that the entry builds after a good handshake and hands to
// the install procedure. The entry owns it for the whole run.
#pragma once

#include "common/install_settings.h"
#include "common/text.h"
#include "installer/message_channel.h"
#include "installer/setup_request.h"

#include <cstdint>

class InstallContext {
 public:
  // Borrows settings and pipe (the entry closes the pipe); copies the
  // request's choices.
  InstallContext(const InstallSettings& settings, MessageChannel& pipe,
                 const SetupRequest& request);
  InstallContext(const InstallContext&) = delete;
  InstallContext& operator=(const InstallContext&) = delete;

  // Set once: a later call is ignored, so nothing downstream can move the
  // install folder after the handshake chose it.
  void setInstallPath(const char* utf8Path);
  // UTF-8, as the handshake delivered it.
  const char* installPath() const { return installPath_.c_str(); }

  // Stores the percentage and writes it to the pipe as one message; whether
  // the write reached the front end is not looked at.
  void reportProgress(std::uint32_t percentage);
  std::uint32_t progress() const { return progress_; }

  const InstallSettings& settings;
  MessageChannel& pipe;
  const bool createDesktopShortcut;
  const bool is64;

 private:
  TextCopy installPath_;
  bool installPathSet_ = false;
  std::uint32_t progress_ = 0;
};
