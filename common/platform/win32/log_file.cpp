// Win32 only: the log file (kernel32; appends through FILE_APPEND_DATA, so
// every write lands at the end whoever else has the file open).
#include "common/platform/log_file.h"

#include "common/platform/win32/windows_api.h"
#include "common/text.h"

#include <cstring>

namespace {
HANDLE file = INVALID_HANDLE_VALUE;
Log::Sink nextSink = nullptr;
}  // namespace

bool LogFile::open(const char* path, Log::Sink next) {
  close();
  nextSink = next;
  const WideText widePath = toWide<260>(path);
  if (widePath.empty()) return false;
  file = CreateFileW(widePath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file != INVALID_HANDLE_VALUE;
}

void LogFile::sink(const char* text) {
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // Best effort, as the header says.
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  }
  if (nextSink) nextSink(text);
}

void LogFile::close() {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
}
