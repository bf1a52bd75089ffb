// The handshake that the front end writes over the setup pipe: protocol
// version, bitness, desktop-icon flag, install path length and bytes, each
// one message, integers unsigned 32-bit little-endian.
#pragma once

#include "common/text.h"
#include "installer/message_channel.h"

#include <cstdint>

struct SetupRequest {
  std::uint32_t version = 0;
  bool is64 = false;  // bitness was 64
  bool createDesktopShortcut = false;
  ShortText installPath;  // UTF-8, at most 259 bytes
};

// Path length fields from 1 to this value are accepted.
constexpr std::uint32_t kMaxInstallPathBytes = 259;

// Reads the five fields in order into request and returns a SetupStatus:
// 0 (good), 3 (version not 1; nothing more read), 4 (bitness neither 32 nor
// 64; nothing more read), 5 (the path is empty). A failed read leaves its
// field zero, so a channel that is not connected gives 3.
int readSetupRequest(MessageChannel& pipe, SetupRequest& request);

// Reads the length field and, when it is 1 to 259, the path message; the
// text is cut at its first zero byte. Empty for a length of 0 or of 260 and
// more (the path message is then left unread) and when the read fails.
ShortText readPipeString(MessageChannel& pipe);
