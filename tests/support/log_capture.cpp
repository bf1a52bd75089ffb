/*
 * Collects log messages in one vector shared by all captures, so two of them must not overlap:
 * constructing the second would drop the first one's messages, and destroying either shuts the log
 * down for both.
 */
#include "tests/support/log_capture.h"

#include "common/log.h"

namespace {
std::vector<std::string> captured;
void captureSink(const char* text) { captured.emplace_back(text); }
}  // namespace

LogCapture::LogCapture(std::initializer_list<const char*> channels) {
  captured.clear();
  Log::shutdown();
  Log::initialise(&captureSink);
  for (const char* channel : channels) Log::enable(channel);
}

LogCapture::~LogCapture() {
  Log::shutdown();
  captured.clear();
}

const std::vector<std::string>& LogCapture::messages() const { return captured; }

bool LogCapture::contains(const std::string& text) const {
  for (const auto& m : captured)
    if (m.find(text) != std::string::npos) return true;
  return false;
}
