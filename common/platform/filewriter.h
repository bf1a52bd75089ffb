// A sequential byte sink and its file implementation.
#pragma once

#include "common/exception.h"
#include "platform_types.h"

#include <cstdint>

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes count bytes; returns the count actually written, 0 on failure.
  // Never raises: the caller compares the result with what it asked for.
  virtual std::int32_t write(const void* bytes, std::uint32_t count) = 0;
};

class FileWriter : public OutputStream {
 public:
  struct open_error : zet::exception {};
  // Raised instead of open_error by a kCreateNew writer when something
  // (a file or a folder) is already there.
  struct exists_error : zet::exception {};

  enum class Mode {
    kCreateOrTruncate,  // an existing file is truncated
    kCreateNew,         // only a file that does not exist yet is created
  };

  // Creates the file, or truncates an existing one, for writing; others may
  // read it meanwhile. A null path is the empty path. Raises open_error
  // (nothing logged) when it cannot be created or the path is too long.
  explicit FileWriter(const char* utf8Path, Mode mode = Mode::kCreateOrTruncate);
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  std::int32_t write(const void* bytes, std::uint32_t count) override;

 private:
  NativeFile handle_;
};
