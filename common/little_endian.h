// Unsigned integers stored little-endian: the byte order of every format
// and message this system reads or writes (packs, the setup pipe, the
// program files' structures). Byte by byte, so that they hold whatever the
// machine's byte order and the address's alignment; compilers make one load
// or store of each where the machine allows it. Header only and without
// library calls, so that setup.exe, which links no C run-time library, can
// use it too.
#pragma once

#include <cstdint>

namespace LittleEndian {

constexpr std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr void store16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void store32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace LittleEndian
