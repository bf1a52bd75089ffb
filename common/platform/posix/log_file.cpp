// POSIX only: the log file (open/write with O_APPEND).
#include "common/platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {
int file = -1;
Log::Sink nextSink = nullptr;
}  // namespace

bool LogFile::open(const char* path, Log::Sink next) {
  close();
  nextSink = next;
  file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  return file >= 0;
}

void LogFile::sink(const char* text) {
  if (file >= 0) {
    // Best effort, as the header says: a short write is not retried.
    [[maybe_unused]] const ssize_t written = ::write(file, text, std::strlen(text));
  }
  if (nextSink) nextSink(text);
}

void LogFile::close() {
  if (file >= 0) ::close(file);
  file = -1;
}
