// A text-mode line reader over the C runtime's buffered streams.
#pragma once

#include "common/exception.h"

#include <cstddef>
#include <cstdio>

class File {
 public:
  struct open_error : zet::exception {};
  static constexpr int kLineCapacity = 1024;

  // Opens the UTF-8 path in read, text mode; raises open_error, with
  // nothing logged, when it cannot be opened.
  explicit File(const char* path);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads one line with its line end, at most kLineCapacity - 1 bytes (a
  // longer line arrives in pieces), and terminates it. Returns the number
  // of bytes read, 0 when nothing was. The count, not the terminator, is
  // where the line ends: a line may hold zero bytes of its own.
  std::size_t readLine(char (&line)[kLineCapacity]);
  bool atEnd() const;

 private:
  std::FILE* stream_;
};
