// Win32 only: the default log sink, the debugger output.
#include "common/log.h"
#include "common/platform/win32/windows_api.h"

void Log::debugOutputSink(const char* text) {
  const auto wide = toWide<1024>(text);
  if (!wide.empty()) {
    OutputDebugStringW(wide.c_str());
  } else {
    // Empty, or more than 1,023 UTF-16 units: hand the bytes over unchanged.
    OutputDebugStringA(text);
  }
}
