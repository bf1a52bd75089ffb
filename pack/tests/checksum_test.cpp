#include "pack/checksum.h"

#include <gtest/gtest.h>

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

TEST(PackChecksum, MatchesTheTableDefinitionForManyLengths) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(70000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 255u, 256u, 257u, 4096u, 65535u, 70000u}) {
    EXPECT_EQ(packChecksum(data.data(), n), byDefinition(data.data(), n)) << n;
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
