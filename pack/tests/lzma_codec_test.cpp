#include "pack/lzma_codec.h"
#include "pack/lzma_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> sample(std::size_t n, unsigned seed, int alphabet) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(n);
  for (auto& b : data) b = static_cast<std::uint8_t>('a' + random() % alphabet);
  return data;
}

TEST(LzmaCodec, PropertiesBlockAndRoundTrip) {
  const auto data = sample(5000, 1, 4);
  std::vector<std::uint8_t> out(data.size() + 1029);
  LzmaEncoder encoder;
  std::size_t written = 0;
  ASSERT_EQ(encoder.encode(data.data(), data.size(), out.data(), out.size(), written), 0);
  ASSERT_GT(written, 5u);
  const std::uint8_t props[5] = {0x5D, 0x00, 0x00, 0x00, 0x04};
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 5),
            std::vector<std::uint8_t>(props, props + 5));
  std::vector<std::uint8_t> back(data.size());
  EXPECT_TRUE(lzmaDecode(out.data(), written, back.data(), back.size()));
  EXPECT_EQ(back, data);
  // A stream cut short cannot give the whole size.
  EXPECT_FALSE(lzmaDecode(out.data(), written / 2, back.data(), back.size()));
  // Properties naming lc + lp + pb out of range are refused.
  out[0] = 225;
  EXPECT_FALSE(lzmaDecode(out.data(), written, back.data(), back.size()));
}

TEST(LzmaCodec, ReusedEncoderMatchesTheOneCallEncoder) {
  // A large file first, so that the reused match finder holds old data,
  // then small and incompressible ones.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      sample(300000, 2, 20), sample(40, 3, 26), sample(1, 4, 1), sample(70000, 5, 256),
      sample(300000, 2, 20)};
  LzmaEncoder encoder;
  for (const auto& data : inputs) {
    std::vector<std::uint8_t> reused(data.size() + 1029), once(data.size() + 1029);
    std::size_t reusedSize = 0, onceSize = 0;
    ASSERT_EQ(encoder.encode(data.data(), data.size(), reused.data(), reused.size(), reusedSize), 0);
    ASSERT_EQ(lzmaEncodeOnce(data.data(), data.size(), once.data(), once.size(), onceSize), 0);
    reused.resize(reusedSize);
    once.resize(onceSize);
    EXPECT_EQ(reused, once) << data.size();
  }
}

TEST(LzmaCodec, OutputThatDoesNotFitIsAnError) {
  const auto data = sample(10000, 6, 256);
  std::vector<std::uint8_t> out(100);
  LzmaEncoder encoder;
  std::size_t written = 0;
  EXPECT_NE(encoder.encode(data.data(), data.size(), out.data(), out.size(), written), 0);
  EXPECT_EQ(written, 0u);
  // The encoder is still good for the next file.
  out.resize(data.size() + 1029);
  EXPECT_EQ(encoder.encode(data.data(), data.size(), out.data(), out.size(), written), 0);
}

}  // namespace
