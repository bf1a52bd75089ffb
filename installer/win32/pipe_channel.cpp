// Win32 only: named pipe client, Toolhelp process snapshot.
#include "installer/win32/pipe_channel.h"

#include "common/setup_pipe.h"

#include <tlhelp32.h>

std::uint32_t PipeChannel::read(void* buffer, std::uint32_t n) {
  DWORD got = 0;
  // In message mode a message longer than n fails with ERROR_MORE_DATA and
  // still delivers n bytes; the count read is what matters.
  if (!ReadFile(pipe_.get(), buffer, n, &got, nullptr) && GetLastError() != ERROR_MORE_DATA)
    return 0;
  return got;
}

void PipeChannel::writeValue(std::uint32_t value) {
  const SetupValueBytes bytes = encodeSetupValue(value);
  DWORD written = 0;
  WriteFile(pipe_.get(), bytes.data(), bytes.size(), &written,
            nullptr);  // best effort: the reader may be gone
}

DWORD parentProcessId() {
  ScopedKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

std::unique_ptr<MessageChannel> SetupPipeConnector::connect(const WideText& pipeName) {
  ScopedKernelHandle pipe(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  if (!pipe) {
    // No front end: every read fails and the handshake ends with 3.
    pipe.reset(nullptr);
    return std::make_unique<PipeChannel>(std::move(pipe));
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr);
  ULONG server = 0;
  const DWORD parent = parentProcessId();
  if (!GetNamedPipeServerProcessId(pipe.get(), &server) || parent == 0 || server != parent) {
    return nullptr;
  }
  return std::make_unique<PipeChannel>(std::move(pipe));
}
