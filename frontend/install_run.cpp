#include "frontend/install_run.h"

#include "common/log.h"
#include "common/setup_pipe.h"
#include "common/setup_status.h"

namespace {

SetupPipeServer::WriteResult writeValue(SetupPipeServer& pipe, std::uint32_t value) {
  const SetupValueBytes bytes = encodeSetupValue(value);
  return pipe.write(bytes.data(), bytes.size());
}

}  // namespace

bool writeHandshake(const InstallJob& job, SetupPipeServer& pipe, InstallerProcess& installer,
                    SleepFunction sleep) {
  using Result = SetupPipeServer::WriteResult;
  Result first = writeValue(pipe, kSetupProtocolVersion);
  for (int attempt = 1;
       first == Result::NoClientYet && (attempt < kHandshakeAttempts || installer.isRunning());
       ++attempt) {
    sleep(kHandshakeRetryMs);
    first = writeValue(pipe, kSetupProtocolVersion);
  }
  // Without the version the installer must not see the rest: give up here
  // and let the caller close the pipe so that a late client's read fails.
  if (first != Result::Written) return false;
  bool written = writeValue(pipe, job.is64Bit ? 64 : 32) == Result::Written;
  written = writeValue(pipe, job.desktopIcon ? 1 : 0) == Result::Written && written;
  const std::size_t length = job.installPath.length();
  written = writeValue(pipe, static_cast<std::uint32_t>(length)) == Result::Written && written;
  written = pipe.write(job.installPath.c_str(), length) == Result::Written && written;
  return written;
}

Utf8Text installerArguments(const InstallJob& job) {
  Utf8Text arguments;
  if (!job.logFile.empty()) concatenate(arguments, {"/LOG=", job.logFile.c_str()});
  return arguments;
}

bool isInstallerResult(std::uint32_t exitCode) {
  return exitCode == static_cast<std::uint32_t>(SetupStatus::Success) ||
         (exitCode >= static_cast<std::uint32_t>(SetupStatus::UnsupportedProtocol) &&
          exitCode <= static_cast<std::uint32_t>(kHighestSetupStatus));
}

std::int32_t statusFromExitCode(std::uint32_t exitCode) {
  if (!isInstallerResult(exitCode)) return static_cast<std::int32_t>(SetupStatus::UnexpectedError);
  return static_cast<std::int32_t>(exitCode);
}

void runInstallation(InstallJob& job, SetupPipeServer& pipe, InstallerProcess& installer,
                     SleepFunction sleep) {
  const WideText name = setupPipeName(job.pipeName.c_str());
  const bool created = !name.empty() && pipe.create(name.c_str());
  job.setProgress(0);
  job.setUnexpectedExit(0);
  job.setStatus(static_cast<std::int32_t>(SetupStatus::Running));
  if (!created) {
    // Another process holds a pipe of this name (or none can be made): an
    // installer started now would connect to that process and take its
    // handshake from there.
    pipe.close();
    job.setStatus(static_cast<std::int32_t>(SetupStatus::UnexpectedError));
    return;
  }
  if (!installer.start(job.elevate, installerArguments(job).c_str())) {
    installer.close();
    pipe.close();
    job.setStatus(static_cast<std::int32_t>(SetupStatus::LaunchFailed));
    return;
  }
  if (!writeHandshake(job, pipe, installer, sleep)) {
    // Should the installer still connect, it must not wait for ever for a
    // handshake that never comes: with the server end gone its open or
    // read fails and it ends with its own status.
    pipe.close();
  }
  std::uint32_t last = 0;
  std::uint32_t value = 0;
  while (pipe.read(value)) {
    last = value;
    job.setProgress(static_cast<std::int32_t>(value));
  }
  // Shown at once: installer's exit code comes only after its clean-up.
  if (last == 100) job.setStatus(static_cast<std::int32_t>(SetupStatus::Success));
  const std::uint32_t exitCode = installer.waitForExitCode();
  installer.close();
  pipe.close();
  if (!isInstallerResult(exitCode)) {
    Log::write("ERR",
               "frontend: installer.exe ended with exit code %lu (0x%08lX), which is none of its "
               "results: it may have crashed\n",
               static_cast<unsigned long>(exitCode), static_cast<unsigned long>(exitCode));
    job.setUnexpectedExit(exitCode);
  }
  job.setStatus(statusFromExitCode(exitCode));
}
