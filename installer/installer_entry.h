// The installer's run from start to exit code: settings, setup pipe,
// handshake, install procedure, and the mapping of every outcome to a
// SetupStatus. The platform parts (the pipe, the procedure) come in from
// outside, so the order and the codes can be checked with fakes.
#pragma once

#include "common/text.h"
#include "installer/install_context.h"
#include "installer/message_channel.h"

#include <memory>

class PipeConnector {
 public:
  virtual ~PipeConnector() = default;
  // Opens the client end of the pipe of that name. Returns null when the
  // pipe's server is not the process that started this one: such a peer
  // gets nothing read and nothing changed. A pipe that cannot be opened
  // still gives a channel, whose reads fail.
  virtual std::unique_ptr<MessageChannel> connect(const WideText& pipeName) = 0;
};

// The install procedure: 0, or the code of the first failure (1 write
// failed, 2 size mismatch, 3 checksum mismatch, 4 unknown resource id).
using InstallProcedure = int (*)(InstallContext& context);

// The exit code for the install procedure's result: 0 stays 0, 1 becomes
// DiskWriteError (8), 2, 3 and 4 (the payload does not match its own
// checksums, or has an id nobody knows) become InvalidResource (9). The
// procedure's own numbers would read as "running", "launch failed" and
// handshake failures in the front end.
int exitCodeForInstallResult(int result);

// Runs the entry in its order and returns the exit code: the handshake's
// status when it is not 0 (3 also when the peer was refused), the mapped
// procedure result, 6 when an InstallSettings::error escaped, 7 for any
// other exception (a missing settings file among them: the pipe is then
// never opened).
int runInstaller(const char* settingsFile, PipeConnector& connector, InstallProcedure procedure);
