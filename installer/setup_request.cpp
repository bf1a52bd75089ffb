/*
 * Decodes the setup handshake from the pipe one message at a time and stops at the first
 * unacceptable value. The messages carry no tags, so a field is known by its position alone and
 * the reads must stay in this order.
 */
#include "installer/setup_request.h"

#include "common/setup_pipe.h"
#include "common/setup_status.h"

namespace {

// One 4-byte message as a little-endian value; 0 when the read fails.
std::uint32_t readValue(MessageChannel& pipe) {
  SetupValueBytes bytes = {};
  pipe.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return decodeSetupValue(bytes);
}

int code(SetupStatus status) { return static_cast<int>(status); }

}  // namespace

ShortText readPipeString(MessageChannel& pipe) {
  ShortText text;
  const std::uint32_t length = readValue(pipe);
  if (length == 0 || length > kMaxInstallPathBytes) return text;
  char bytes[kMaxInstallPathBytes + 2] = {};  // 261 zeroed bytes
  const std::uint32_t got = pipe.read(bytes, length);
  // A full 259-byte path gets its terminator at index 259, inside the buffer. A reported count
  // above length is taken as 0, which gives empty text and keeps the index in range.
  bytes[got <= length ? got : 0] = 0;
  text.assign(bytes);  // up to the first zero byte
  return text;
}

int readSetupRequest(MessageChannel& pipe, SetupRequest& request) {
  request.version = readValue(pipe);
  if (request.version != kSetupProtocolVersion) return code(SetupStatus::UnsupportedProtocol);
  const std::uint32_t bitness = readValue(pipe);
  if (bitness != 32 && bitness != 64) return code(SetupStatus::UnsupportedBitness);
  request.is64 = bitness == 64;
  request.createDesktopShortcut = readValue(pipe) != 0;
  request.installPath = readPipeString(pipe);
  if (request.installPath.empty()) return code(SetupStatus::InvalidInstallLocation);
  return code(SetupStatus::Success);
}
