// The installer's handshake reader on arbitrary messages from the setup
// pipe. The input is a run of messages, each a 16-bit little-endian length
// and that many bytes (the last one may be cut short); the channel hands
// them out as a message-mode pipe does, and a read past the last fails.
#include "common/little_endian.h"
#include "common/setup_pipe.h"
#include "common/setup_status.h"
#include "installer/message_channel.h"
#include "installer/setup_request.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "setup request fuzz: %s\n", what);
  std::abort();
}

class FramedChannel : public MessageChannel {
 public:
  FramedChannel(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint32_t read(void* buffer, std::uint32_t n) override {
    ++reads_;
    if (closed_) return 0;
    if (left_ == 0 && !nextMessage()) return 0;
    // Message mode: a shorter read leaves the rest for the next one.
    const std::size_t count = std::min<std::size_t>(n, left_);
    std::memcpy(buffer, data_ + at_, count);
    at_ += count;
    left_ -= count;
    return static_cast<std::uint32_t>(count);
  }
  void writeValue(std::uint32_t) override { check(false, "the reader wrote to the pipe"); }
  void close() override { closed_ = true; }

  int reads() const { return reads_; }

 private:
  bool nextMessage() {
    if (size_ - at_ < 2) return false;
    const std::size_t length = LittleEndian::load16(data_ + at_);
    at_ += 2;
    left_ = std::min(length, size_ - at_);
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::size_t left_ = 0;  // bytes of the current message not yet read
  int reads_ = 0;
  bool closed_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FramedChannel pipe(data, size);
  SetupRequest request;
  const int status = readSetupRequest(pipe, request);
  const std::size_t pathLength = std::strlen(request.installPath.c_str());
  check(pathLength == request.installPath.length(), "the path holds a zero byte");
  check(pathLength <= kMaxInstallPathBytes, "the path is longer than 259 bytes");
  switch (static_cast<SetupStatus>(status)) {
    case SetupStatus::Success:
      check(request.version == kSetupProtocolVersion, "accepted another version");
      check(pathLength > 0, "accepted an empty path");
      break;
    case SetupStatus::UnsupportedProtocol:
      check(request.version != kSetupProtocolVersion, "refused version 1");
      check(pipe.reads() == 1, "read on after a wrong version");
      break;
    case SetupStatus::UnsupportedBitness:
      check(pipe.reads() == 2, "read on after a wrong bitness");
      break;
    case SetupStatus::InvalidInstallLocation:
      check(pathLength == 0, "refused a path that is not empty");
      break;
    default: check(false, "a status the handshake reader does not give");
  }
  return 0;
}
