// A read-only mapping object of a whole file.
#pragma once

#include "common/exception.h"
#include "common/platform/filehandle.h"

#include <cstdint>

class FileMapping {
 public:
  struct zero_sized_file_error : zet::exception {};
  struct mapping_error : zet::exception {};

  // Maps the file behind handle read-only; the handle stays with the caller.
  // Raises zero_sized_file_error for an empty file, mapping_error when the
  // mapping cannot be made, the file's size cannot be read, or the file
  // holds 4 GiB or more (its size would not fit the 32-bit count).
  static FileMapping createFromHandle(const FileHandle& file);

  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&&) = delete;
  FileMapping(const FileMapping&) = delete;
  ~FileMapping();

  // The file's size, below 4 GiB by construction.
  std::uint32_t size() const { return size_; }

  // A read-only view of the whole file, or null when it cannot be mapped.
  const void* mapView() const;
  static void unmapView(const void* view, std::uint32_t size);

 private:
  FileMapping(NativeFile mapping, std::uint32_t size) : mapping_(mapping), size_(size) {}
  NativeFile mapping_;
  std::uint32_t size_;
};
