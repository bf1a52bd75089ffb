// The setup pipe as both ends know it: frontend creates it and writes the
// handshake, installer opens it by the same name and writes progress back.
// Its name, the protocol version and the encoding of its integers live
// here, once, so that the two programs cannot drift apart.
#pragma once

#include "common/little_endian.h"
#include "common/text.h"

#include <array>
#include <cstdint>

// The handshake's first field; an installer answers any other value with
// SetupStatus::UnsupportedProtocol.
constexpr std::uint32_t kSetupProtocolVersion = 1;

// "\\.\pipe\" and the product GUID, formatted from at most 259 bytes of
// UTF-8 (a null GUID reads as empty) and converted to UTF-16.
WideText setupPipeName(const char* productGuid);

// Every integer on the pipe is one message of 4 bytes: unsigned 32-bit,
// little-endian, whatever the byte order of the machine.
using SetupValueBytes = std::array<std::uint8_t, 4>;

constexpr SetupValueBytes encodeSetupValue(std::uint32_t value) {
  SetupValueBytes bytes{};
  LittleEndian::store32(bytes.data(), value);
  return bytes;
}

constexpr std::uint32_t decodeSetupValue(const SetupValueBytes& bytes) {
  return LittleEndian::load32(bytes.data());
}
