// A message channel held in memory: the messages a reader will get, and the
// values written to it. Message mode as the named pipe has it: a read
// shorter than the message leaves the rest of it for the next read.
#pragma once

#include "installer/message_channel.h"

#include <cstdint>
#include <deque>
#include <vector>

class MemoryChannel : public MessageChannel {
 public:
  MemoryChannel() = default;

  // Queues one message for a later read.
  void push(const std::vector<std::uint8_t>& message);
  // Queues a 4-byte little-endian message.
  void pushValue(std::uint32_t value);

  std::uint32_t read(void* buffer, std::uint32_t n) override;
  void writeValue(std::uint32_t value) override;
  void close() override { closed_ = true; }

  // Values written so far, in order.
  const std::vector<std::uint32_t>& written() const { return written_; }
  // Number of read calls, successful or not.
  int reads() const { return reads_; }
  // Bytes queued and not yet read.
  std::size_t unreadBytes() const;
  bool closed() const { return closed_; }

 private:
  std::deque<std::vector<std::uint8_t>> incoming_;
  std::vector<std::uint32_t> written_;
  int reads_ = 0;
  bool closed_ = false;
};
