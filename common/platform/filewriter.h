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
  enum class Access {
    kWrite,
    kWriteAndReadBack,  // readBack and size may be used as well
  };

  // Creates the file, or truncates an existing one, for writing; others may
  // read it meanwhile. A null path is the empty path. Raises open_error
  // (nothing logged) when it cannot be created or the path is too long.
  explicit FileWriter(const char* utf8Path, Mode mode = Mode::kCreateOrTruncate,
                      Access access = Access::kWrite);
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  std::int32_t write(const void* bytes, std::uint32_t count) override;

  // For a kWriteAndReadBack writer: the file's size as the file system has
  // it now; false when it cannot be read or reaches 4 GiB.
  bool size(std::uint32_t& bytes) const;
  // Reads up to count bytes of the file from offset, through the file
  // system (what was written, as it is stored); returns the count read, 0
  // at the end or on failure. It leaves the position of writing alone on
  // every platform: the next write goes on where the last one ended,
  // whatever was read back in between.
  std::uint32_t readBack(std::uint32_t offset, void* bytes, std::uint32_t count) const;

 private:
  NativeFile handle_;
};
