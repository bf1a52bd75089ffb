#include "common/log.h"

#include <set>
#include <string>

namespace {

// Ordered by unsigned byte comparison, as std::string compares.
std::set<std::string>& channels() {
  static std::set<std::string> registry;
  return registry;
}

Log::Sink currentSink = &Log::debugOutputSink;

constexpr std::size_t kMessageCapacity = 1024;

}  // namespace

namespace Log {

void initialise(Sink sink) { currentSink = sink ? sink : &debugOutputSink; }

void enable(const char* channel) { channels().insert(channel); }

void write(const char* channel, const char* format, ...) {
  const auto& registry = channels();
  if (registry.empty() || registry.find(channel) == registry.end()) return;
  char message[kMessageCapacity];
  va_list args;
  va_start(args, format);
  formatBytes(message, sizeof message, format, args);
  va_end(args);
  currentSink(message);
}

void shutdown() {
  channels().clear();
  currentSink = &debugOutputSink;
}

}  // namespace Log
