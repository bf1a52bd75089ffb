/*
 * Checks the LZMA encoder against both decoders: round trips, the stated properties, reuse of one
 * encoder, several encoders at once, and failures from small buffers or damaged streams. Inputs
 * come from a seeded generator, so each run sees the same bytes. Several tests compare whole
 * streams rather than just decoded data, because the encoder's output must be reproducible byte
 * for byte.
 */
#include "pack/lzma_codec.h"
#include "pack/lzma_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The alphabet size sets how well the data compresses: 1 gives a run of 'a', while 256 reaches
// every byte value, since the cast wraps sums above 255. It must not be 0, as it is a divisor.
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
  // 0x5D is 93 = (2 * 5 + 0) * 9 + 3, meaning pb 2, lp 0 and lc 3. The other four bytes are the
  // dictionary size, little-endian: 0x04000000, or 64 MiB.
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
  // The largest valid first byte is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first one refused.
  EXPECT_FALSE(lzmaDecode(out.data(), written, back.data(), back.size()));
}

// The power of two is held between 4096 and 64 MiB: one byte still gets 4096, 4097 bytes step up
// to 8192, and anything above 1 << 26 stays at 1 << 26.
TEST(LzmaCodec, WorkingDictionaryIsTheSmallestPowerOfTwoThatHoldsTheInput) {
  const struct {
    std::size_t size;
    std::uint32_t dictionary;
  } cases[] = {{1, 4096},
               {4096, 4096},
               {4097, 8192},
               {65536, 65536},
               {65537, 131072},
               {(1u << 20) + 1, 1u << 21},
               {1u << 26, 1u << 26},
               {(1u << 26) + 1, 1u << 26},
               {std::size_t(3) << 28, 1u << 26}};
  for (const auto& c : cases) EXPECT_EQ(lzmaWorkingDictionary(c.size), c.dictionary) << c.size;
}

// The reused encoder must match lzmaEncodeOnce, which is handed no encoder and so serves as the
// reference. Equal bytes are a stricter demand than a correct round trip: a match finder still
// holding old data could choose other matches that decode just as well.
TEST(LzmaCodec, SizedDictionaryGivesTheFullDictionarysStream) {
  // One encoder for all: a large input first, so that the reused match
  // finder is larger than the next inputs need and holds old data; then
  // sizes on both sides of the dictionary steps, incompressible data, and
  // the large input again.
  const std::vector<std::vector<std::uint8_t>> inputs = {sample(2200000, 2, 20),
                                                         sample(1, 4, 1),
                                                         sample(40, 3, 26),
                                                         sample(4095, 7, 6),
                                                         sample(4096, 8, 6),
                                                         sample(4097, 9, 6),
                                                         sample(65536, 10, 40),
                                                         sample(65537, 11, 40),
                                                         sample(70000, 5, 256),
                                                         sample(300000, 12, 20),
                                                         sample((1u << 20) + 1, 13, 12),
                                                         sample(2200000, 2, 20)};
  const std::uint8_t stated[5] = {0x5D, 0x00, 0x00, 0x00, 0x04};
  LzmaEncoder encoder;
  for (const auto& data : inputs) {
    std::vector<std::uint8_t> sized(data.size() + 1029), full(data.size() + 1029);
    std::size_t sizedSize = 0, fullSize = 0;
    ASSERT_EQ(encoder.encode(data.data(), data.size(), sized.data(), sized.size(), sizedSize), 0);
    ASSERT_EQ(lzmaEncodeOnce(data.data(), data.size(), full.data(), full.size(), fullSize), 0);
    // Both are cut to their written lengths, so the comparison covers the stream sizes and leaves
    // out unused buffer space.
    sized.resize(sizedSize);
    full.resize(fullSize);
    EXPECT_EQ(sized, full) << data.size();
    // The stream decodes with the 64 MiB dictionary its block states.
    ASSERT_GE(sized.size(), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(sized.begin(), sized.begin() + 5),
              std::vector<std::uint8_t>(stated, stated + 5));
    std::vector<std::uint8_t> back(data.size());
    EXPECT_TRUE(lzmaDecode(sized.data(), sized.size(), back.data(), back.size())) << data.size();
    EXPECT_EQ(back, data) << data.size();
  }
}

TEST(LzmaCodec, EncodersRunningAtOnceGiveTheSameBytes) {
  // Each encoder's match finder runs on threads of its own; what they make
  // must not depend on how those threads are scheduled.
  const auto data = sample(2500000, 14, 30);
  // All buffers exist before the first thread starts, and each thread touches only its own element
  // of outs and codes, so no lock is needed.
  std::vector<std::vector<std::uint8_t>> outs(4, std::vector<std::uint8_t>(data.size() + 1029));
  std::vector<int> codes(outs.size(), -1);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < outs.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the vectors captured by
    // reference outlive the threads, which are joined below.
    threads.emplace_back([&, i] {
      LzmaEncoder encoder;
      std::size_t written = 0;
      codes[i] = encoder.encode(data.data(), data.size(), outs[i].data(), outs[i].size(), written);
      outs[i].resize(written);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < outs.size(); ++i) {
    EXPECT_EQ(codes[i], 0);
    EXPECT_EQ(outs[i], outs[0]) << i;
  }
  // Decoding one stream is enough, as the others were just compared with it.
  std::vector<std::uint8_t> back(data.size());
  EXPECT_TRUE(lzmaDecode(outs[0].data(), outs[0].size(), back.data(), back.size()));
  EXPECT_EQ(back, data);
}

// Random bytes over all 256 values hardly compress, so 10000 of them cannot fit in 100. A failed
// call must report nothing written and leave the encoder usable.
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

// The decoder in steps gives what the one-call decoder gives, whatever the
// step, with every byte final once its step has returned; a stream cut
// short or with refused properties fails as the one-call decoder does.
TEST(LzmaCodec, DecodingInStepsGivesTheOneCallResult) {
  const auto data = sample(300000, 15, 20);
  std::vector<std::uint8_t> stored(data.size() + 1029);
  std::size_t written = 0;
  ASSERT_EQ(lzmaEncodeOnce(data.data(), data.size(), stored.data(), stored.size(), written), 0);
  stored.resize(written);
  for (const std::size_t step :
       {std::size_t(1), std::size_t(777), std::size_t(65536), data.size()}) {
    SCOPED_TRACE(step);
    std::vector<std::uint8_t> back(data.size());
    LzmaStepDecoder decoder(stored.data(), stored.size(), back.data(), back.size());
    LzmaStepDecoder::Step result = LzmaStepDecoder::Step::kMore;
    std::size_t steps = 0;
    while (result == LzmaStepDecoder::Step::kMore) {
      // decodeTo takes a position in the output, not a count, so each request is built from what
      // is already decoded.
      const std::size_t before = decoder.decoded();
      result = decoder.decodeTo(before + step);
      // A request past the end stops at the end: with steps of 65536, the fifth asks for 327680
      // and gets 300000. The assertion also ends the test if a step makes no progress, which would
      // otherwise loop forever.
      ASSERT_EQ(decoder.decoded(), std::min(before + step, data.size()));
      // The whole prefix is compared, not just the new bytes, so a later step that altered earlier
      // output would show.
      ASSERT_TRUE(std::equal(back.begin(), back.begin() + decoder.decoded(), data.begin()));
      ++steps;
    }
    EXPECT_EQ(result, LzmaStepDecoder::Step::kDone);
    // Rounded up: 300000 bytes in steps of 777 take 387. This also requires kDone from the very
    // step that reaches the last byte, without an extra call.
    EXPECT_EQ(steps, (data.size() + step - 1) / step);
    EXPECT_EQ(back, data);
  }
  // storedSize limits what the decoders are told of the input, so a cut needs no shorter buffer.
  // Nine bytes leave four after the properties, one fewer than the range decoder reads to start.
  const struct {
    const char* what;
    std::size_t storedSize;
    std::uint8_t firstByte;
  } damaged[] = {{"cut in the middle", written / 2, stored[0]},
                 {"only the properties and 4 stream bytes", 9, stored[0]},
                 {"lc + lp + pb out of range", written, 225}};
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    // Copied for each case, so a changed first byte does not carry over into the next.
    std::vector<std::uint8_t> input = stored;
    input[0] = d.firstByte;
    std::vector<std::uint8_t> back(data.size());
    EXPECT_FALSE(lzmaDecode(input.data(), d.storedSize, back.data(), back.size()));
    LzmaStepDecoder decoder(input.data(), d.storedSize, back.data(), back.size());
    LzmaStepDecoder::Step result = LzmaStepDecoder::Step::kMore;
    while (result == LzmaStepDecoder::Step::kMore)
      result = decoder.decodeTo(decoder.decoded() + 4096);
    EXPECT_EQ(result, LzmaStepDecoder::Step::kFailed);
    // The step decoder may have produced some bytes before failing, but never the full size.
    EXPECT_LT(decoder.decoded(), data.size());
    // Failure is final: asking again, even for the whole output, gives kFailed.
    EXPECT_EQ(decoder.decodeTo(data.size()), LzmaStepDecoder::Step::kFailed);
  }
}

}  // namespace
