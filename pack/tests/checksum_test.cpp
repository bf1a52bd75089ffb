#include "pack/checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The definition: reflected CRC-32 table, register started at the length,
// no final inversion.
std::uint32_t byDefinition(const std::uint8_t* data, std::size_t n) {
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  std::uint32_t c = static_cast<std::uint32_t>(n);
  for (std::size_t i = 0; i < n; ++i) c = (c >> 8) ^ table[(c ^ data[i]) & 0xFF];
  return c;
}

TEST(PackChecksum, KnownValues) {
  EXPECT_EQ(packChecksum(nullptr, 0), 0u);
  EXPECT_EQ(packChecksum(reinterpret_cast<const std::uint8_t*>("abc"), 3), 0xC8232689u);
}

// Lengths around the eight-byte steps and starts at every offset within a
// step: the word loads must neither depend on alignment nor lose the tail.
TEST(PackChecksum, MatchesTheTableDefinitionForManyLengthsAndStarts) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(70008);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t n :
         {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 255u, 256u, 257u, 4096u, 65535u, 70000u}) {
      EXPECT_EQ(packChecksum(data.data() + start, n), byDefinition(data.data() + start, n))
          << "start " << start << ", length " << n;
    }
  }
}

// zlib's crc32, an independent implementation, inverts the register on
// entry and on exit: started at the inverted length and inverted after, it
// is the pack checksum.
TEST(PackChecksum, MatchesZlibStartedAtTheLength) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> data(1 << 20);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 1000u, 65536u, 1u << 20}) {
    const uLong reference =
        ~crc32(~static_cast<uLong>(n) & 0xFFFFFFFFu, data.data(), static_cast<uInt>(n));
    EXPECT_EQ(packChecksum(data.data(), n), static_cast<std::uint32_t>(reference & 0xFFFFFFFFu))
        << n;
  }
}

TEST(PackChecksum, InPiecesEqualsAtOnce) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> data(70000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (std::size_t piece : {1u, 3u, 4096u, 65536u, 70000u}) {
    PackChecksum checksum(static_cast<std::uint32_t>(data.size()));
    for (std::size_t at = 0; at < data.size(); at += piece)
      checksum.add(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(checksum.value(), byDefinition(data.data(), data.size())) << piece;
  }
}

}  // namespace
