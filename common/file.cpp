#include "common/file.h"

#include "common/platform/paths.h"

File::File(const char* path) : stream_(path ? openStream(path, "r") : nullptr) {
  if (stream_ == nullptr) ZET_RAISE(File::open_error, "File::File", "file");
}

File::~File() { std::fclose(stream_); }

std::size_t File::readLine(char (&line)[kLineCapacity]) {
  // fgets would say nothing of how much it read: a zero byte inside the
  // line and its terminator look alike. Counting each byte keeps the length.
  std::size_t n = 0;
  while (n + 1 < static_cast<std::size_t>(kLineCapacity)) {
    const int c = std::getc(stream_);
    if (c == EOF) break;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // Text mode: Windows' runtime turns CR LF into LF; do the same where the
  // runtime does not.
  if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
    line[n - 2] = '\n';
    --n;
  }
  line[n] = 0;
  return n;
}

bool File::atEnd() const { return std::feof(stream_) != 0; }
