#include "common/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each value's bytes written out by hand, the lowest first; stored and read
// at every offset of a buffer so that unaligned addresses are covered.
TEST(LittleEndian, ValuesAndTheirBytes) {
  const struct {
    std::uint32_t value;
    std::uint8_t bytes[4];
  } words[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},
      {0x5054455A, {'Z', 'E', 'T', 'P'}},      // a pack's magic
      {0x04000000, {0x00, 0x00, 0x00, 0x04}},  // the LZMA dictionary a pack states
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0xFFFFFFFE, {0xFE, 0xFF, 0xFF, 0xFF}},  // no sign anywhere
  };
  for (const auto& c : words) {
    for (int offset = 0; offset < 4; ++offset) {
      SCOPED_TRACE(testing::Message() << std::hex << c.value << " at " << offset);
      std::uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
      LittleEndian::store32(buffer + offset, c.value);
      for (int i = 0; i < 8; ++i) {
        const bool inside = i >= offset && i < offset + 4;
        EXPECT_EQ(buffer[i], inside ? c.bytes[i - offset] : 0xAA) << "byte " << i;
      }
      EXPECT_EQ(LittleEndian::load32(buffer + offset), c.value);
    }
  }

  const struct {
    std::uint16_t value;
    std::uint8_t bytes[2];
  } halves[] = {
      {0, {0x00, 0x00}}, {24, {0x18, 0x00}}, {0x1234, {0x34, 0x12}}, {0xFFFE, {0xFE, 0xFF}}};
  for (const auto& c : halves) {
    for (int offset = 0; offset < 2; ++offset) {
      SCOPED_TRACE(testing::Message() << std::hex << c.value << " at " << offset);
      std::uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
      LittleEndian::store16(buffer + offset, c.value);
      EXPECT_EQ(buffer[offset], c.bytes[0]);
      EXPECT_EQ(buffer[offset + 1], c.bytes[1]);
      EXPECT_EQ(buffer[offset == 0 ? 2 : 0], 0xAA);
      EXPECT_EQ(LittleEndian::load16(buffer + offset), c.value);
    }
  }
}

// Usable in constant expressions, as the setup pipe's encoding is.
constexpr std::uint8_t kMagic[4] = {'Z', 'E', 'T', 'P'};
static_assert(LittleEndian::load32(kMagic) == 0x5054455A, "read at compile time");

}  // namespace
