// POSIX only: the read handle (no sharing modes on Linux).
#include "common/platform/filehandle.h"

#include "common/log.h"
#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FileHandle::FileHandle(const char* utf8Path) : handle_(-1) {
  int error = ENOENT;
  if (utf8Path != nullptr) {
    // The Windows programs' limit: 259 UTF-16 units.
    if (!toWide(utf8Path).empty()) {
      handle_ = ::open(utf8Path, O_RDONLY | O_CLOEXEC);
      if (handle_ < 0) error = errno;
    } else {
      error = ENAMETOOLONG;
    }
  }
  if (handle_ >= 0) return;
  Log::write("ERR", "Error opening file: %s\n\tLast error: %x\n", utf8Path ? utf8Path : "nullptr",
             static_cast<unsigned>(error));
  ZET_RAISE(FileHandle::open_error, "FileHandle::FileHandle", "platform\\posix\\filehandle");
}

FileHandle::~FileHandle() { ::close(handle_); }
