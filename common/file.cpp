#include "common/file.h"

#include "common/platform/paths.h"

#include <cstring>

File::File(const char* path) : stream_(path ? openStream(path, "r") : nullptr) {
  if (stream_ == nullptr) ZET_RAISE(File::open_error, "File::File", "file");
}

File::~File() { std::fclose(stream_); }

bool File::readLine(char (&line)[kLineCapacity]) {
  if (std::fgets(line, kLineCapacity, stream_) == nullptr) return false;
  // Text mode: Windows' runtime turns CR LF into LF; do the same where the
  // runtime does not.
  const std::size_t n = std::strlen(line);
  if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
    line[n - 2] = '\n';
    line[n - 1] = 0;
  }
  return true;
}

bool File::atEnd() const { return std::feof(stream_) != 0; }
