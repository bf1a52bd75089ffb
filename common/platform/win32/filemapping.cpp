// Win32 only: the read-only mapping object and its views.
#include "common/platform/filemapping.h"

#include "common/platform/win32/windows_api.h"

namespace {

[[noreturn]] void raiseMappingError() {
  ZET_RAISE(FileMapping::mapping_error, "FileMapping::createFromHandle",
            "platform\\win32\\filemapping");
}

// The file's size. A size that cannot be read is no reason to call the
// file empty: it is a mapping_error, like a file of 4 GiB or more, whose
// size a 32-bit count would cut (and whose view a 32-bit process could not
// hold anyway).
std::uint32_t mappableSize(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFll)
    raiseMappingError();
  return static_cast<std::uint32_t>(size.QuadPart);
}

}  // namespace

FileMapping FileMapping::createFromHandle(const FileHandle& file) {
  if (mappableSize(file.native()) == 0) {
    ZET_RAISE(FileMapping::zero_sized_file_error, "FileMapping::createFromHandle",
              "platform\\win32\\filemapping");
  }
  HANDLE mapping = CreateFileMappingW(file.native(), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) raiseMappingError();
  // The mapping holds the file's size as it is now; read it once more.
  FileMapping result(mapping, 0);
  result.size_ = mappableSize(file.native());
  if (result.size_ == 0) raiseMappingError();
  return result;
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : mapping_(other.mapping_), size_(other.size_) {
  other.mapping_ = nullptr;
}

FileMapping::~FileMapping() {
  if (mapping_ != nullptr) CloseHandle(mapping_);
}

const void* FileMapping::mapView() const { return MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0); }

void FileMapping::unmapView(const void* view, std::uint32_t) { UnmapViewOfFile(view); }
