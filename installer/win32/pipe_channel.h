// Win32 only: the client end of the setup pipe, and the connector that
// opens it only for the process that started this one.
#pragma once

#include "common/platform/win32/scoped_handle.h"
#include "installer/installer_entry.h"
#include "installer/message_channel.h"

class PipeChannel : public MessageChannel {
 public:
  // Takes over the client end (which may be invalid: every read then fails).
  explicit PipeChannel(ScopedKernelHandle pipe) : pipe_(std::move(pipe)) {}

  std::uint32_t read(void* buffer, std::uint32_t n) override;
  void writeValue(std::uint32_t value) override;
  void close() override { pipe_.reset(nullptr); }

  HANDLE handle() const { return pipe_.get(); }

 private:
  ScopedKernelHandle pipe_;
};

// The id of the process that created this one; 0 when unknown.
DWORD parentProcessId();

// Opens the pipe for reading and writing, no sharing, in message read mode;
// refuses (null) a pipe whose server process is not this process's parent.
// The installer usually runs elevated and takes its install folder from the
// pipe, so whoever created a pipe of that name first must not steer it.
class SetupPipeConnector : public PipeConnector {
 public:
  std::unique_ptr<MessageChannel> connect(const WideText& pipeName) override;
};
