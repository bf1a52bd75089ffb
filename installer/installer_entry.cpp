/*
 * Turns one installation into one exit code. The settings come first because the pipe's name is
 * formed from their product GUID; the request read from that pipe then joins both in the
 * InstallContext given to the procedure. Early returns, mapped results and exceptions all leave
 * run as a number, which finished logs and passes on.
 */
#include "installer/installer_entry.h"

#include "common/install_settings.h"
#include "common/setup_pipe.h"
#include "common/setup_status.h"
#include "common/log.h"
#include "installer/installer_log.h"
#include "installer/setup_request.h"

int exitCodeForInstallResult(int result) {
  switch (result) {
    case 0: return static_cast<int>(SetupStatus::Success);
    case 1: return static_cast<int>(SetupStatus::DiskWriteError);
    default: return static_cast<int>(SetupStatus::InvalidResource);
  }
}

namespace {

int finished(int code) {
  Log::write(code == 0 ? "LOG" : "ERR", "Installer finished with exit code %d: %s\n", code,
             describeExitCode(code));
  return code;
}

int run(const char* settingsFile, PipeConnector& connector, InstallProcedure procedure) {
  // Declared outside the try so that both handlers can still close it; it is null there when the
  // settings or the connection threw.
  std::unique_ptr<MessageChannel> pipe;
  try {
    const InstallSettings settings(settingsFile);
    pipe = connector.connect(setupPipeName(settings.productGUID));
    if (!pipe) return static_cast<int>(SetupStatus::UnsupportedProtocol);
    SetupRequest request;
    int code = readSetupRequest(*pipe, request);
    // A nonzero handshake code is returned unmapped, and the procedure is not called.
    if (code == 0) {
      InstallContext context(settings, *pipe, request);
      code = exitCodeForInstallResult(procedure(context));
    }
    pipe->close();
    return code;
  } catch (const InstallSettings::error&) {
    if (pipe) pipe->close();
    return static_cast<int>(SetupStatus::SettingsError);
  } catch (...) {
    if (pipe) pipe->close();
    return static_cast<int>(SetupStatus::UnexpectedError);
  }
}

}  // namespace

int runInstaller(const char* settingsFile, PipeConnector& connector, InstallProcedure procedure) {
  return finished(run(settingsFile, connector, procedure));
}
