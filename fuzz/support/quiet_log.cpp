#include "fuzz/support/quiet_log.h"

#include "common/log.h"

#include <cstring>

namespace {

// Reads the whole message, as a real sink would.
void dropMessage(const char* text) {
  volatile std::size_t length = std::strlen(text);
  (void)length;
}

}  // namespace

void enableQuietLogging() {
  Log::initialise(dropMessage);
  for (const char* channel : {"ERR", "WARN", "LOG", "DBG", "Warn"}) Log::enable(channel);
}
