#include "installer/tests/memory_channel.h"

#include "common/setup_pipe.h"

#include <algorithm>

void MemoryChannel::push(const std::vector<std::uint8_t>& message) { incoming_.push_back(message); }

void MemoryChannel::pushValue(std::uint32_t value) {
  const SetupValueBytes bytes = encodeSetupValue(value);
  push({bytes.begin(), bytes.end()});
}

std::uint32_t MemoryChannel::read(void* buffer, std::uint32_t n) {
  ++reads_;
  if (closed_ || incoming_.empty() || n == 0) return 0;
  std::vector<std::uint8_t>& message = incoming_.front();
  const std::size_t count = std::min<std::size_t>(n, message.size());
  // An empty message has no data pointer at all: copy element-wise, which
  // is well defined for a count of 0, instead of memcpy from null.
  std::copy_n(message.begin(), count, static_cast<std::uint8_t*>(buffer));
  if (count == message.size()) {
    incoming_.pop_front();
  } else {
    message.erase(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return static_cast<std::uint32_t>(count);
}

void MemoryChannel::writeValue(std::uint32_t value) {
  if (!closed_) written_.push_back(value);
}

std::size_t MemoryChannel::unreadBytes() const {
  std::size_t n = 0;
  for (const auto& message : incoming_) n += message.size();
  return n;
}
