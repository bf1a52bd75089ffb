// POSIX only: the sequential file writer.
#include "common/platform/filewriter.h"

#include "common/platform/fault_injection.h"

#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Creates or replaces one file and writes it front to back, keeping one descriptor from
// constructor to destructor. Every failed open ends in a raise, exists_error when an exclusive
// create meets an existing file and open_error otherwise, so the other methods can rely on an open
// descriptor. Failures after that are told by return values, which the caller has to check.
FileWriter::FileWriter(const char* utf8Path, Mode mode, Access access) : handle_(-1) {
  const char* path = utf8Path ? utf8Path : "";
  const int disposition = mode == Mode::kCreateNew ? O_EXCL : O_TRUNC;
  int lastError = ENAMETOOLONG;
  if (FaultInjection::fails(FaultSite::kFileCreate)) {
    lastError = EIO;
  } else if (path[0] != 0 && !toWide(path).empty()) {
    const int rights = access == Access::kWriteAndReadBack ? O_RDWR : O_WRONLY;
    handle_ = ::open(path, rights | O_CREAT | disposition | O_CLOEXEC, 0644);
    lastError = errno;
  }
  if (handle_ < 0 && lastError == EEXIST) {
    ZET_RAISE(FileWriter::exists_error, "FileWriter::FileWriter", "platform\\posix\\filewriter");
  }
  if (handle_ < 0) {
    ZET_RAISE(FileWriter::open_error, "FileWriter::FileWriter", "platform\\posix\\filewriter");
  }
}

FileWriter::~FileWriter() { ::close(handle_); }

// Repeats short writes until count bytes are out or a call fails. A result below count means the
// rest was not written.
std::int32_t FileWriter::write(const void* bytes, std::uint32_t count) {
  if (FaultInjection::fails(FaultSite::kFileWrite)) return 0;
  const auto* p = static_cast<const char*>(bytes);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle_, p + done, count - done);
    if (n <= 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return static_cast<std::int32_t>(done);
}

bool FileWriter::size(std::uint32_t& bytes) const {
  struct stat status {};
  if (::fstat(handle_, &status) != 0 || status.st_size < 0 || status.st_size > 0xFFFFFFFFll)
    return false;
  bytes = static_cast<std::uint32_t>(status.st_size);
  return true;
}

// pread leaves the write position alone, so reading back does not disturb later writes. It needs
// Access::kWriteAndReadBack: a write-only descriptor gives 0, as do an error and an offset at the
// end.
std::uint32_t FileWriter::readBack(std::uint32_t offset, void* bytes, std::uint32_t count) const {
  if (count == 0) return 0;
  const ssize_t n = ::pread(handle_, bytes, count, static_cast<off_t>(offset));
  return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}
