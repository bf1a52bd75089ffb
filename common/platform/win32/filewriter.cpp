// Win32 only: the sequential file writer.
#include "common/platform/filewriter.h"

#include "common/platform/fault_injection.h"

#include "common/platform/win32/windows_api.h"
#include "common/text.h"

// Once construction succeeds, handle_ is open for writing; each other outcome goes to one of the
// two raises below. A null path is treated as an empty one.
FileWriter::FileWriter(const char* utf8Path, Mode mode, Access access)
    : handle_(INVALID_HANDLE_VALUE) {
  const char* source = utf8Path ? utf8Path : "";
  const WideText path = toWide(source);
  const DWORD disposition = mode == Mode::kCreateNew ? CREATE_NEW : CREATE_ALWAYS;
  // Stands when the path converts to nothing and no call is made, so that case ends in open_error,
  // not exists_error.
  DWORD lastError = ERROR_FILENAME_EXCED_RANGE;
  if (FaultInjection::fails(FaultSite::kFileCreate)) {
    lastError = ERROR_WRITE_FAULT;
  } else if (!path.empty()) {
    const DWORD rights =
        access == Access::kWriteAndReadBack ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    // Other programs may read the file while it is being written, but cannot open it for writing
    // or delete it.
    handle_ = CreateFileW(path.c_str(), rights, FILE_SHARE_READ, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    lastError = GetLastError();
  }
  // The handle is tested first because CREATE_ALWAYS sets ERROR_ALREADY_EXISTS even when it
  // succeeds in replacing a file.
  if (handle_ == INVALID_HANDLE_VALUE &&
      (lastError == ERROR_FILE_EXISTS || lastError == ERROR_ALREADY_EXISTS)) {
    ZET_RAISE(FileWriter::exists_error, "FileWriter::FileWriter", "platform\\win32\\filewriter");
  }
  if (handle_ == INVALID_HANDLE_VALUE) {
    ZET_RAISE(FileWriter::open_error, "FileWriter::FileWriter", "platform\\win32\\filewriter");
  }
}

FileWriter::~FileWriter() { CloseHandle(handle_); }

std::int32_t FileWriter::write(const void* bytes, std::uint32_t count) {
  DWORD written = 0;
  if (FaultInjection::fails(FaultSite::kFileWrite)) return 0;
  // A count of 0 gives the same result as a failed write.
  if (count == 0 || !WriteFile(handle_, bytes, count, &written, nullptr)) return 0;
  return static_cast<std::int32_t>(written);
}

// Sizes up to 0xFFFFFFFF are reported; one byte more returns false and leaves bytes untouched.
bool FileWriter::size(std::uint32_t& bytes) const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_, &size) || size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFll)
    return false;
  bytes = static_cast<std::uint32_t>(size.QuadPart);
  return true;
}

// Needs a writer opened with kWriteAndReadBack, since ReadFile fails without GENERIC_READ and the
// result is then 0.
std::uint32_t FileWriter::readBack(std::uint32_t offset, void* bytes, std::uint32_t count) const {
  if (count == 0) return 0;
  // A read at an offset on a synchronous handle moves the file pointer past
  // what it read; the next write must still go where the last one ended.
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, &position, FILE_CURRENT)) return 0;
  OVERLAPPED at{};
  at.Offset = offset;
  DWORD read = 0;
  const BOOL ok = ReadFile(handle_, bytes, count, &read, &at);
  // Runs even after a failed read. With 100 bytes written, reading 16 at offset 0 leaves the
  // pointer at 16, and this puts it back to 100.
  if (!SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN)) return 0;
  return ok ? read : 0;
}
