// Win32 only: the read-only mapping object and its views.
#include "common/platform/filemapping.h"

#include "common/platform/win32/windows_api.h"

FileMapping FileMapping::createFromHandle(const FileHandle& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.native(), &size) || size.QuadPart == 0) {
    ZET_RAISE(FileMapping::zero_sized_file_error, "FileMapping::createFromHandle",
              "platform\\win32\\filemapping");
  }
  HANDLE mapping = CreateFileMappingW(file.native(), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    ZET_RAISE(FileMapping::mapping_error, "FileMapping::createFromHandle",
              "platform\\win32\\filemapping");
  }
  GetFileSizeEx(file.native(), &size);
  return FileMapping(mapping, static_cast<std::uint32_t>(size.QuadPart));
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
