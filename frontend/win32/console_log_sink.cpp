// Win32 only: the front end's log sink (C runtime and kernel32).
#include "frontend/win32/console_log_sink.h"

#include "common/platform/win32/windows_api.h"
#include "common/text.h"

#include <cstdio>

void consoleLogSink(const char* text) {
  const auto wide = toWide<1024>(text);
  std::fputws(wide.c_str(), stdout);
  std::fflush(stdout);
  OutputDebugStringW(wide.c_str());
}
