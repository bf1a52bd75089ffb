// Win32 only: the setup pipe's server end (kernel32 named pipes).
#include "frontend/win32/setup_pipe.h"

#include "common/setup_pipe.h"

// Serves one end of a message pipe: create comes first, and until it succeeds write and read fail
// at once. A write can report that no client has connected yet, which lets the caller tell waiting
// from a real failure.
bool Win32SetupPipe::create(const WideChar* name) {
  HANDLE pipe = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 2, 1024,
                                 1024, 0, nullptr);
  // Failure is INVALID_HANDLE_VALUE, not null, so it is sorted out before pipe_ takes the handle.
  if (pipe == INVALID_HANDLE_VALUE) return false;
  pipe_.reset(pipe);
  return true;
}

SetupPipeServer::WriteResult Win32SetupPipe::write(const void* bytes, std::size_t n) {
  if (!pipe_) return WriteResult::Failed;
  DWORD written = 0;
  if (WriteFile(pipe_.get(), bytes, static_cast<DWORD>(n), &written, nullptr) && written == n)
    return WriteResult::Written;
  const DWORD error = GetLastError();
  return error == ERROR_PIPE_LISTENING ? WriteResult::NoClientYet : WriteResult::Failed;
}

bool Win32SetupPipe::read(std::uint32_t& value) {
  if (!pipe_) return false;
  SetupValueBytes bytes = {};
  DWORD got = 0;
  // A message of another size is refused, and value then stays unchanged.
  if (!ReadFile(pipe_.get(), bytes.data(), bytes.size(), &got, nullptr) || got != bytes.size())
    return false;
  value = decodeSetupValue(bytes);
  return true;
}
