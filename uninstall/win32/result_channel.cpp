// Win32 only: CreatePipe, DuplicateHandle, ReadFile and WriteFile on the pipe.
#include "uninstall/win32/result_channel.h"

#include "common/log.h"
#include "uninstall/exit_code.h"

namespace {

// Zero-extends the 32-bit value to pointer width. Windows keeps handle values within 32 bits, so
// the narrowing in toValue loses nothing.
HANDLE fromValue(std::uint32_t value) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

std::uint32_t toValue(HANDLE handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

bool ResultChannel::open() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) {
    const DWORD error = GetLastError();
    Log::write("ERR", "Cannot make the pipe for the copy's result (error %lu).\n",
               static_cast<unsigned long>(error));
    return false;
  }
  read_.reset(read);
  write_.reset(write);
  // Only the write end goes to the copy.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  HANDLE process = nullptr;
  // GetCurrentProcess gives a pseudo handle that would mean the copy itself once used there, so a
  // real handle is made. SYNCHRONIZE lets awaitFirstStartEnd wait on it, and the query right lets
  // it call GetProcessId.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    const DWORD error = GetLastError();
    Log::write("ERR", "Cannot make a handle of this process for the copy (error %lu).\n",
               static_cast<unsigned long>(error));
    return false;
  }
  process_.reset(process);
  return true;
}

std::uint32_t ResultChannel::pipeValue() const { return toValue(write_.get()); }
std::uint32_t ResultChannel::processValue() const { return toValue(process_.get()); }

// Must run before awaitResult: while this process holds a write end, a copy that dies without
// reporting would leave ReadFile blocked forever.
void ResultChannel::closeInherited() {
  write_.reset(nullptr);
  process_.reset(nullptr);
}

int ResultChannel::awaitResult() {
  unsigned char bytes[4] = {};
  DWORD got = 0;
  DWORD total = 0;
  // ReadFile returns false once every write end has closed.
  while (total < sizeof bytes &&
         ReadFile(read_.get(), bytes + total, sizeof bytes - total, &got, nullptr)) {
    // A pipe read may deliver fewer than four bytes, so the next one continues behind those
    // already stored.
    total += got;
  }
  if (total < sizeof bytes) return exitCode(UninstallExit::kCopyLost);
  // Lowest byte first, as reportResult writes them: 258 arrives as 2, 1, 0, 0 and gives 2 + 256.
  // The top byte is shifted as unsigned to keep it out of the sign bit of int.
  return static_cast<int>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                          static_cast<unsigned>(bytes[3]) << 24);
}

void reportResult(std::uint32_t pipe, int code) {
  HANDLE handle = fromValue(pipe);
  // A value from a command line typed by hand may name any handle, or none.
  if (GetFileType(handle) != FILE_TYPE_PIPE) return;
  const unsigned value = static_cast<unsigned>(code);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  DWORD written = 0;
  if (!WriteFile(handle, bytes, sizeof bytes, &written, nullptr) || written != sizeof bytes) {
    const DWORD error = GetLastError();
    Log::write("ERR", "Cannot hand the result to the first start (error %lu).\n",
               static_cast<unsigned long>(error));
  }
  // Closed even after a failed write, so that a carrier started later does not inherit this write
  // end and hold the pipe open.
  CloseHandle(handle);
}

bool awaitFirstStartEnd(std::uint32_t process, unsigned long timeoutMs) {
  HANDLE handle = fromValue(process);
  // Zero means that the value names no process; the handle is then left open, as it may belong to
  // something else.
  if (GetProcessId(handle) == 0) return false;
  const bool ended = WaitForSingleObject(handle, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}
