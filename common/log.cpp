#include "common/log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The enabled channels, each once; null until the first is enabled.
// Programs enable a handful, so a list searched from the front does (an
// ordered set would link the C++ library's tree code into every program),
// and a plain pointer is set before any code runs: no start-up order and no
// guard of a first use.
std::vector<std::string>* enabled = nullptr;

bool isEnabled(const char* channel) {
  return enabled != nullptr &&
         std::find(enabled->begin(), enabled->end(), channel) != enabled->end();
}

Log::Sink currentSink = &Log::debugOutputSink;

constexpr std::size_t kMessageCapacity = 1024;

}  // namespace

namespace Log {

void initialise(Sink sink) { currentSink = sink ? sink : &debugOutputSink; }

void enable(const char* channel) {
  if (enabled == nullptr) enabled = new std::vector<std::string>;
  if (!isEnabled(channel)) enabled->emplace_back(channel);
}

void write(const char* channel, const char* format, ...) {
  if (!isEnabled(channel)) return;
  char message[kMessageCapacity];
  va_list args;
  va_start(args, format);
  formatBytes(message, sizeof message, format, args);
  va_end(args);
  currentSink(message);
}

void shutdown() {
  delete enabled;
  enabled = nullptr;
  currentSink = &debugOutputSink;
}

}  // namespace Log
