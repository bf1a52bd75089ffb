/*
 * Carries the handshake's choices and the latest progress figure through an installation, sending
 * each figure down the pipe.
 */
#include "installer/install_context.h"

InstallContext::InstallContext(const InstallSettings& settings, MessageChannel& pipe,
                               const SetupRequest& request)
    : settings(settings),
      pipe(pipe),
      createDesktopShortcut(request.createDesktopShortcut),
      is64(request.is64) {
  // This is the one call that takes effect, even when the path is empty.
  setInstallPath(request.installPath.c_str());
}

void InstallContext::setInstallPath(const char* utf8Path) {
  if (installPathSet_) return;
  installPath_.assign(utf8Path ? utf8Path : "");
  installPathSet_ = true;
}

void InstallContext::reportProgress(std::uint32_t percentage) {
  progress_ = percentage;
  pipe.writeValue(percentage);
}
