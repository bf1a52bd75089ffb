// One installation attempt as the installation thread runs it: create the
// setup pipe's server end, start installer, write the handshake, relay the
// progress values and record the outcome in the job. Written against two
// small interfaces so that it runs with in-memory fakes in the tests.
#pragma once

#include "common/text.h"
#include "frontend/install_job.h"

#include <cstddef>
#include <cstdint>

// The server end of the setup pipe. Every write is one message.
class SetupPipeServer {
 public:
  enum class WriteResult { Written, NoClientYet, Failed };

  virtual ~SetupPipeServer() = default;
  // Creates the server end as the first instance of the name; false when
  // the name is taken or the pipe cannot be made.
  virtual bool create(const WideChar* name) = 0;
  // Writes n bytes as one message. NoClientYet: no client has connected.
  virtual WriteResult write(const void* bytes, std::size_t n) = 0;
  // Reads one 4-byte message; false when the read fails (the client has gone).
  virtual bool read(std::uint32_t& value) = 0;
  // Closes the server end; a client's pending and later reads then fail.
  // Closing twice is harmless.
  virtual void close() = 0;
};

// installer.exe from the front end's own folder, started through the shell.
class InstallerProcess {
 public:
  virtual ~InstallerProcess() = default;
  // Starts it with "runas" when elevate is true, else "open", with the
  // argument text (UTF-8; empty: none); false when it could not be started
  // (also when the elevation was refused).
  virtual bool start(bool elevate, const char* arguments) = 0;
  // True while the started process has not ended.
  virtual bool isRunning() = 0;
  // Waits without a time limit for it to end and gives its exit code.
  virtual std::uint32_t waitForExitCode() = 0;
  // Releases the process handle; harmless when there is none.
  virtual void close() = 0;
};

using SleepFunction = void (*)(unsigned milliseconds);

// The first handshake write is tried at least this many times, this far
// apart, while no client has connected; after that it goes on only while
// installer is still running (a loaded machine can take longer than the
// 400 ms of the first attempts to start it).
constexpr int kHandshakeAttempts = 20;
constexpr unsigned kHandshakeRetryMs = 20;

// Writes the five handshake fields. True only when every field was written;
// false when the first field found no client (within its attempts, and
// installer has ended) or any write failed.
bool writeHandshake(const InstallJob& job, SetupPipeServer& pipe, InstallerProcess& installer,
                    SleepFunction sleep);

// installer.exe's argument text for the job: "/LOG=" and the log file's
// path when the job has one, else empty (installer.exe then takes none).
Utf8Text installerArguments(const InstallJob& job);

// Whether installer ends with this code on its own: 0 and 3 to 10. It
// never gives 1 or 2 (the front end's own "running" and "not started"), nor
// anything above 10 (a crash's code, STILL_ACTIVE).
bool isInstallerResult(std::uint32_t exitCode);

// Installer's exit code as the front end reads it: a result as it is, any
// other code as 7 (UnexpectedError), never as "running" or "not started".
std::int32_t statusFromExitCode(std::uint32_t exitCode);

// The whole attempt; returns when installer has ended (or could not be
// started) with the final status set in the job (and, for an exit code
// that is none of installer's results, that code, logged on "ERR"). The pipe is closed before
// the final status is set, so a new attempt can create it again at once.
void runInstallation(InstallJob& job, SetupPipeServer& pipe, InstallerProcess& installer,
                     SleepFunction sleep);
