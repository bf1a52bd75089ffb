// Win32 only: the read handle.
#include "common/platform/filehandle.h"

#include "common/log.h"
#include "common/platform/win32/windows_api.h"
#include "common/text.h"

// Opens an existing file for reading and holds the handle until destruction, or logs the error and
// raises open_error. Other programs may read the file meanwhile but not open it for writing.
FileHandle::FileHandle(const char* utf8Path) : handle_(INVALID_HANDLE_VALUE) {
  if (utf8Path != nullptr) {
    const WideText path = toWide(utf8Path);
    // An empty result from a non-empty path means it did not convert within the limit.
    if (!path.empty() || utf8Path[0] == 0) {
      handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
  }
  if (handle_ != INVALID_HANDLE_VALUE) return;
  // Read before logging, whose own system calls could replace the code.
  const DWORD lastError = GetLastError();
  Log::write("ERR", "Error opening file: %s\n\tLast error: %x\n", utf8Path ? utf8Path : "nullptr",
             static_cast<unsigned>(lastError));
  ZET_RAISE(FileHandle::open_error, "FileHandle::FileHandle", "platform\\win32\\filehandle");
}

FileHandle::~FileHandle() { CloseHandle(handle_); }
