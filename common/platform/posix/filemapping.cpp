// POSIX only: a "mapping object" is a duplicate of the read descriptor;
// views are mmap'ed from it.
#include "common/platform/filemapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raiseMappingError() {
  ZET_RAISE(FileMapping::mapping_error, "FileMapping::createFromHandle",
            "platform\\posix\\filemapping");
}

}  // namespace

FileMapping FileMapping::createFromHandle(const FileHandle& file) {
  struct stat info {};
  // A size that cannot be read does not make the file empty; a file of
  // 4 GiB or more would have its size cut by the 32-bit count.
  if (::fstat(file.native(), &info) != 0 || info.st_size < 0 ||
      static_cast<unsigned long long>(info.st_size) > 0xFFFFFFFFull) {
    raiseMappingError();
  }
  if (info.st_size == 0) {
    ZET_RAISE(FileMapping::zero_sized_file_error, "FileMapping::createFromHandle",
              "platform\\posix\\filemapping");
  }
  if (!S_ISREG(info.st_mode)) raiseMappingError();
  const int mapping = ::fcntl(file.native(), F_DUPFD_CLOEXEC, 0);
  if (mapping < 0) raiseMappingError();
  return FileMapping(mapping, static_cast<std::uint32_t>(info.st_size));
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : mapping_(other.mapping_), size_(other.size_) {
  other.mapping_ = -1;
}

FileMapping::~FileMapping() {
  if (mapping_ >= 0) ::close(mapping_);
}

const void* FileMapping::mapView() const {
  void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, mapping_, 0);
  return view == MAP_FAILED ? nullptr : view;
}

void FileMapping::unmapView(const void* view, std::uint32_t size) {
  ::munmap(const_cast<void*>(view), size);
}
