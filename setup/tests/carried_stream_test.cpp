// setup.exe's carried stream natively: what the build's encoder makes
// (packaging/carried_encoder.h), setup.exe's decoder gives back byte for
// byte and verified, and a stream or index that is not sound is refused.
#include "packaging/carried_encoder.h"
#include "setup/carried_decoder.h"
#include "setup/carried_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Something like a program: "MZ", then code-like bytes with many calls
// (E8) and jumps (E9) with nearby targets, some right at the edges of the
// decoder's 1 MiB pieces.
Bytes programLike(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(random() % 16);
  for (std::size_t i = 2; i + 5 < size; i += 5 + random() % 11) {
    bytes[i] = random() % 2 ? 0xE8 : 0xE9;
    const std::uint32_t target = static_cast<std::uint32_t>(random() % 4096) - static_cast<std::uint32_t>(i);
    for (int k = 0; k < 4; ++k) bytes[i + 1 + k] = static_cast<std::uint8_t>(target >> (8 * k));
  }
  for (std::size_t edge = (1u << 20) - 3; edge + 5 < size; edge += 1u << 20) bytes[edge] = 0xE8;
  bytes[0] = 'M';
  bytes[1] = 'Z';
  return bytes;
}

Bytes text(std::size_t size) {
  const std::string line = "productName = Zet Demo\r\n";
  Bytes bytes;
  while (bytes.size() < size) bytes.insert(bytes.end(), line.begin(), line.end());
  bytes.resize(size);
  return bytes;
}

Bytes noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The tests' memory, which can be told to run out.
bool memoryRunsOut = false;
void* testAllocate(size_t size) { return memoryRunsOut ? nullptr : std::malloc(size); }
void testRelease(void* address) { std::free(address); }
const CarriedMemory kMemory = {&testAllocate, &testRelease};

// What the decoder handed on: each file's bytes, and which files ended.
struct Collected {
  std::vector<Bytes> files;
  std::vector<bool> ended;
  int failWriteOf = -1;  // a file whose write fails

  static bool begin(void* context, uint32_t index) {
    auto& self = *static_cast<Collected*>(context);
    if (index != self.files.size()) return false;
    self.files.emplace_back();
    self.ended.push_back(false);
    return true;
  }
  static bool write(void* context, const uint8_t* data, uint32_t size) {
    auto& self = *static_cast<Collected*>(context);
    if (static_cast<int>(self.files.size()) - 1 == self.failWriteOf) return false;
    self.files.back().insert(self.files.back().end(), data, data + size);
    return true;
  }
  static bool end(void* context, uint32_t index) {
    auto& self = *static_cast<Collected*>(context);
    self.ended.at(index) = true;
    return true;
  }
};

CarriedResult decode(const CarriedResources& r, Collected& out, std::uint32_t files) {
  const CarriedOutput output = {&out, &Collected::begin, &Collected::write, &Collected::end};
  return decodeCarried(r.index.data(), static_cast<uint32_t>(r.index.size()), files, r.stream.data(),
                       static_cast<uint32_t>(r.stream.size()), kMemory, output);
}

std::vector<CarriedInput> demoLike() {
  return {{"frontend.exe", programLike(100000, 1)},
          {"installer.exe", programLike(1200000, 2)},
          {"install.properties", text(700)},
          {"packs.bin", noise(300000, 3)}};
}

TEST(CarriedStream, DecodesWhatTheBuildEncoded) {
  for (CarriedBlocks blocks : {CarriedBlocks::kSolid, CarriedBlocks::kCut}) {
    const std::vector<CarriedInput> files = demoLike();
    const CarriedResources encoded = encodeCarried(files, blocks, 4);
    EXPECT_EQ(encoded.names, "frontend.exe\ninstaller.exe\ninstall.properties\npacks.bin\n");
    ASSERT_EQ(encoded.index.size(), kCarriedHeaderSize + files.size() * kCarriedRecordSize);
    // The programs, and only they, went through the x86 filter.
    EXPECT_EQ(carriedWord(&encoded.index[kCarriedHeaderSize + 8]), kCarriedX86);
    EXPECT_EQ(carriedWord(&encoded.index[kCarriedHeaderSize + 2 * kCarriedRecordSize + 8]), 0u);
    // The noise does not grow the stream: its chunks are stored.
    EXPECT_LT(encoded.stream.size(), 300000u + 1300000u);
    Collected out;
    ASSERT_EQ(decode(encoded, out, 4), CarriedResult::kDone);
    ASSERT_EQ(out.files.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(out.files[i] == files[i].bytes) << files[i].name;
      EXPECT_TRUE(out.ended[i]) << files[i].name;
    }
  }
}

TEST(CarriedStream, DecodesAcrossTheDictionarysEnd) {
  // Cut into 4 MiB blocks, the decoder's dictionary is 4 MiB: 5.4 MB of
  // files pass through it more than once.
  Bytes program = programLike(200000, 4);
  const Bytes filler = text(5u << 20);
  program.insert(program.end(), filler.begin(), filler.end());
  const std::vector<CarriedInput> files = {{"a.exe", program}, {"b.bin", noise(100000, 5)}};
  const CarriedResources encoded = encodeCarried(files, CarriedBlocks::kCut, 4);
  Collected out;
  ASSERT_EQ(decode(encoded, out, 2), CarriedResult::kDone);
  EXPECT_TRUE(out.files[0] == files[0].bytes);
  EXPECT_TRUE(out.files[1] == files[1].bytes);
}

TEST(CarriedStream, StoresWhatLooksCompressedUnlessItRepeats) {
  // 1 MiB of random bytes, cut: sixteen uncompressed chunks of 64 KiB,
  // each behind its 3-byte header, and the end mark.
  const Bytes random = noise(1u << 20, 7);
  const CarriedResources encoded = encodeCarried({{"packs.bin", random}}, CarriedBlocks::kCut, 2);
  ASSERT_EQ(encoded.stream.size(), (1u << 20) + 16 * 3 + 1);
  EXPECT_EQ(encoded.stream[0], 1);  // the first with a dictionary reset
  EXPECT_EQ(encoded.stream[3 + (1u << 16)], 2);
  Collected out;
  ASSERT_EQ(decode(encoded, out, 1), CarriedResult::kDone);
  EXPECT_TRUE(out.files[0] == random);

  // The same random bytes twice (one file packed twice) are worth coding:
  // the repeat costs next to nothing.
  Bytes twice = noise(300000, 8);
  twice.insert(twice.end(), twice.begin(), twice.end());
  const CarriedResources repeated = encodeCarried({{"packs.bin", twice}}, CarriedBlocks::kCut, 2);
  EXPECT_LT(repeated.stream.size(), 310000u);
  Collected again;
  ASSERT_EQ(decode(repeated, again, 1), CarriedResult::kDone);
  EXPECT_TRUE(again.files[0] == twice);
}

TEST(CarriedStream, IsTheSameWhateverTheThreads) {
  Bytes bytes = text(9u << 20);
  for (std::size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = static_cast<std::uint8_t>(i >> 12);
  const std::vector<CarriedInput> files = {{"a.txt", bytes}};
  const CarriedResources one = encodeCarried(files, CarriedBlocks::kCut, 1);
  const CarriedResources four = encodeCarried(files, CarriedBlocks::kCut, 4);
  EXPECT_TRUE(one.stream == four.stream);
  EXPECT_TRUE(one.index == four.index);
}

TEST(CarriedStream, RefusesWhatIsNotSound) {
  const std::vector<CarriedInput> files = demoLike();
  const CarriedResources good = encodeCarried(files, CarriedBlocks::kSolid, 1);
  const struct {
    const char* what;
    void (*spoil)(CarriedResources&);
    std::uint32_t files;
  } cases[] = {
      {"a checksum that differs", [](CarriedResources& r) { r.index[kCarriedHeaderSize + 4] ^= 1; }, 4},
      {"a size that differs", [](CarriedResources& r) { r.index[kCarriedHeaderSize + 0] ^= 1; }, 4},
      {"a byte of the stream changed", [](CarriedResources& r) { r.stream[r.stream.size() / 3] ^= 0x40; }, 4},
      {"the stream cut short", [](CarriedResources& r) { r.stream.resize(r.stream.size() - 40); }, 4},
      {"bytes after the stream's end", [](CarriedResources& r) { r.stream.push_back(0); }, 4},
      {"a file more than the names", [](CarriedResources&) {}, 3},
      {"an unknown flag", [](CarriedResources& r) { r.index[kCarriedHeaderSize + 8] |= 2; }, 4},
      {"another format version", [](CarriedResources& r) { r.index[0] = 2; }, 4},
      {"a dictionary byte beyond 40", [](CarriedResources& r) { r.index[1] = 41; }, 4},
      {"an index cut short", [](CarriedResources& r) { r.index.pop_back(); }, 4},
  };
  for (const auto& c : cases) {
    CarriedResources spoilt = good;
    c.spoil(spoilt);
    Collected out;
    EXPECT_EQ(decode(spoilt, out, c.files), CarriedResult::kDamaged) << c.what;
    // A file that does not match never ends.
    for (std::size_t i = 0; i < out.files.size(); ++i) {
      if (out.ended[i]) {
        EXPECT_TRUE(out.files[i] == files[i].bytes) << c.what << ": " << files[i].name;
      }
    }
  }
}

TEST(CarriedStream, TellsAFailedWriteAndMissingMemory) {
  const CarriedResources encoded = encodeCarried(demoLike(), CarriedBlocks::kSolid, 1);
  Collected failing;
  failing.failWriteOf = 1;
  EXPECT_EQ(decode(encoded, failing, 4), CarriedResult::kOutputFailed);
  EXPECT_EQ(failing.files.size(), 2u);
  memoryRunsOut = true;
  Collected out;
  EXPECT_EQ(decode(encoded, out, 4), CarriedResult::kNoMemory);
  memoryRunsOut = false;
  EXPECT_TRUE(out.files.empty());
}

}  // namespace
