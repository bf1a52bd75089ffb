// The setup pipe as the handshake and the progress stream see it: one
// message per read or write. The Win32 named pipe implements it for the
// program, an in-memory channel for the tests.
#pragma once

#include <cstdint>

class MessageChannel {
 public:
  virtual ~MessageChannel() = default;
  // Reads one message of at most n bytes into buffer. Returns the count of
  // bytes read, 0 when the read failed (the buffer is then left as it was).
  virtual std::uint32_t read(void* buffer, std::uint32_t n) = 0;
  // Writes value as one 4-byte little-endian message. Best effort: a reader
  // that has gone away is not an error of the writer.
  virtual void writeValue(std::uint32_t value) = 0;
  // Closes the channel; reads and writes fail afterwards. Idempotent.
  virtual void close() = 0;
};
