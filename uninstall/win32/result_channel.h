// Win32 only: how a silent uninstall's result gets from the relocated copy
// to the first start, which a deployment tool waits for. The first start
// makes an anonymous pipe and an inheritable handle of its own process, and
// passes both handle values on the copy's command line. The copy writes its
// exit code into the pipe once the removal has ended, then waits for the
// first start to exit before it removes the first start's own program file
// (Windows cannot delete the file of a running program) and the install
// folder that held it.
#pragma once

#include "common/platform/win32/scoped_handle.h"

#include <cstdint>

// The first start's side.
class ResultChannel {
 public:
  // Makes the pipe (its write end inheritable) and the inheritable handle
  // of this process. False, with "ERR" logged, when either fails.
  bool open();
  // The handle values for the copy's command line.
  std::uint32_t pipeValue() const;
  std::uint32_t processValue() const;
  // Once the copy has started (or failed to): closes this process's own
  // copies of the two inheritable handles, so that the pipe ends when the
  // copy and whatever inherits from it have ended.
  void closeInherited();
  // Waits until the copy writes its exit code or ends; returns the code,
  // or UninstallExit::kCopyLost when the pipe ended without one.
  int awaitResult();

 private:
  ScopedKernelHandle read_;
  ScopedKernelHandle write_;
  ScopedKernelHandle process_;
};

// The copy's side. Writes the exit code into the inherited pipe and closes
// it (nothing happens when the value names no pipe).
void reportResult(std::uint32_t pipe, int code);
// Waits, for at most timeoutMs, until the first start (the inherited process
// handle) has ended, then closes the handle. False when it has not ended by
// then or the value names no process.
bool awaitFirstStartEnd(std::uint32_t process, unsigned long timeoutMs);
