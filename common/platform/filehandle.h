// A file opened for reading; others may read it meanwhile but not write or
// delete it (on Linux the sharing is not enforced: see posix/README.md).
#pragma once

#include "common/exception.h"
#include "platform_types.h"

class FileHandle {
 public:
  struct open_error : zet::exception {};

  // Opens an existing file for reading. Paths are UTF-8 of at most 259
  // UTF-16 units. On failure logs "Error opening file: %s\n\tLast error: %x\n"
  // on "ERR" (path "nullptr" when null) and raises open_error.
  explicit FileHandle(const char* utf8Path);
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  NativeFile native() const { return handle_; }

 private:
  NativeFile handle_;
};
