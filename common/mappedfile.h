// A read-only view of a whole file, valid for the object's life.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <memory>

class CoreMappedFile {
 public:
  struct mapping_error : zet::exception {};

  // Opens the UTF-8 path, maps it and closes the read handle again (the
  // mapping keeps the file open). Raises the errors of FileHandle and
  // FileMapping, and mapping_error when the view cannot be mapped.
  explicit CoreMappedFile(const char* utf8Path);
  ~CoreMappedFile();
  CoreMappedFile(const CoreMappedFile&) = delete;
  CoreMappedFile& operator=(const CoreMappedFile&) = delete;

  const std::uint8_t* data() const;
  std::uint32_t size() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
