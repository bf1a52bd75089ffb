// setup.exe's carried stream natively: what the build's encoder makes
// (packaging/carried_encoder.h), setup.exe's decoder gives back byte for
// byte and verified, and a stream or index that is not sound is refused.
#include "packaging/carried_encoder.h"
#include "setup/carried_decoder.h"
#include "setup/carried_format.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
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
    const std::uint32_t target =
        static_cast<std::uint32_t>(random() % 4096) - static_cast<std::uint32_t>(i);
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

// The tests' threads and signals, which can be told to refuse a start.
int threadStartsLeft = -1;  // -1: any number
struct Signal {
  std::mutex lock;
  std::condition_variable changed;
  unsigned count = 0;
};
void* startThread(void (*run)(void*), void* argument) {
  if (threadStartsLeft == 0) return nullptr;
  if (threadStartsLeft > 0) --threadStartsLeft;
  return new std::thread(run, argument);
}
void joinThread(void* thread) {
  static_cast<std::thread*>(thread)->join();
  delete static_cast<std::thread*>(thread);
}
void* newSignal() { return new Signal; }
void giveSignal(void* signal) {
  Signal& s = *static_cast<Signal*>(signal);
  std::lock_guard<std::mutex> hold(s.lock);
  ++s.count;
  s.changed.notify_one();
}
void takeSignal(void* signal) {
  Signal& s = *static_cast<Signal*>(signal);
  std::unique_lock<std::mutex> hold(s.lock);
  s.changed.wait(hold, [&] { return s.count > 0; });
  --s.count;
}
void dropSignal(void* signal) { delete static_cast<Signal*>(signal); }
CarriedThreads threadsOf(unsigned count) {
  return {count, &startThread, &joinThread, &newSignal, &giveSignal, &takeSignal, &dropSignal};
}

// Decoded on the caller's thread alone (threads 0) or on that many.
CarriedResult decode(const CarriedResources& r, Collected& out, std::uint32_t files,
                     unsigned threads = 0) {
  const CarriedOutput output = {&out, &Collected::begin, &Collected::write, &Collected::end};
  const CarriedThreads decoding = threadsOf(threads);
  return decodeCarried(r.index.data(), static_cast<uint32_t>(r.index.size()), files,
                       r.stream.data(), static_cast<uint32_t>(r.stream.size()), kMemory,
                       threads == 0 ? nullptr : &decoding, output);
}

void addToWord(std::vector<std::uint8_t>& bytes, std::size_t at, int delta) {
  const std::uint32_t value = carriedWord(&bytes[at]) + static_cast<std::uint32_t>(delta);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The blocks' records of an index: decoded and coded sizes.
std::vector<std::pair<std::uint32_t, std::uint32_t>> blocksOf(const CarriedResources& r) {
  const std::uint32_t files = carriedWord(&r.index[4]);
  const std::uint32_t count = carriedWord(&r.index[8]);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  for (std::uint32_t b = 0; b < count; ++b) {
    const std::uint8_t* p =
        &r.index[kCarriedHeaderSize + files * kCarriedRecordSize + b * kCarriedBlockRecordSize];
    blocks.emplace_back(carriedWord(p), carriedWord(p + 4));
  }
  return blocks;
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
    const std::size_t blockCount = blocksOf(encoded).size();
    ASSERT_EQ(encoded.index.size(), kCarriedHeaderSize + files.size() * kCarriedRecordSize +
                                        blockCount * kCarriedBlockRecordSize);
    // 1.6 MB: one solid block; cut, the noise is a block apart.
    EXPECT_EQ(blockCount, blocks == CarriedBlocks::kSolid ? 1u : 2u);
    // The programs, and only they, went through the x86 filter.
    EXPECT_EQ(carriedWord(&encoded.index[kCarriedHeaderSize + 8]), kCarriedX86);
    EXPECT_EQ(carriedWord(&encoded.index[kCarriedHeaderSize + 2 * kCarriedRecordSize + 8]), 0u);
    // The noise does not grow the stream: its chunks are stored.
    EXPECT_LT(encoded.stream.size(), 300000u + 1300000u);
    for (unsigned threads : {0u, 3u}) {
      Collected out;
      ASSERT_EQ(decode(encoded, out, 4, threads), CarriedResult::kDone);
      ASSERT_EQ(out.files.size(), files.size());
      for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(out.files[i] == files[i].bytes) << files[i].name;
        EXPECT_TRUE(out.ended[i]) << files[i].name;
      }
    }
  }
}

TEST(CarriedStream, SolidBlocksDecodeOnThreadsAcrossFilesAndPrograms) {
  // 1 MiB solid blocks over 3.4 MB: a program whose filtered calls run
  // across the blocks' edges, a file inside one block, one across two.
  const std::vector<CarriedInput> files = {{"a.exe", programLike(2300000, 11)},
                                           {"b.txt", text(1000)},
                                           {"c.bin", noise(1100000, 12)}};
  const CarriedResources encoded = encodeCarried(files, CarriedBlocks::kSolid, 4, 1u << 20);
  const auto blocks = blocksOf(encoded);
  // 3401000 bytes in ceil(3401000 / 1 MiB) = 4 blocks of one size (the
  // last takes the rest), one after another in the stream.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].first, 850250u);
  EXPECT_EQ(blocks[3].first, 850250u);
  std::size_t coded = 0;
  for (const auto& block : blocks) coded += block.second;
  EXPECT_EQ(coded, encoded.stream.size());
  // Each block is an LZMA2 stream of its own: its first chunk resets the
  // dictionary (control byte 0xE0 or 1), its last byte is the end mark.
  std::size_t at = 0;
  for (const auto& block : blocks) {
    EXPECT_TRUE((encoded.stream[at] & 0xE0) == 0xE0 || encoded.stream[at] == 1) << at;
    at += block.second;
    EXPECT_EQ(encoded.stream[at - 1], 0) << at;
  }
  for (unsigned threads : {0u, 1u, 2u, 3u, 4u, 16u}) {
    Collected out;
    ASSERT_EQ(decode(encoded, out, 3, threads), CarriedResult::kDone) << threads;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(out.files[i] == files[i].bytes) << threads << ": " << files[i].name;
      EXPECT_TRUE(out.ended[i]);
    }
  }
  // Threads that cannot be started: the caller decodes alone.
  for (int starts : {0, 1}) {
    threadStartsLeft = starts;
    Collected out;
    EXPECT_EQ(decode(encoded, out, 3, 4), CarriedResult::kDone) << starts;
    threadStartsLeft = -1;
    EXPECT_TRUE(out.files.size() == 3 && out.files[2] == files[2].bytes) << starts;
  }
}

TEST(CarriedStream, DecodesFilesAcrossCutBlocks) {
  // Cut into blocks of at most 8 MiB: 9.6 MB of files span two of them,
  // the program's filtered calls running across the edge.
  Bytes program = programLike(200000, 4);
  const Bytes filler = text(9u << 20);
  program.insert(program.end(), filler.begin(), filler.end());
  const std::vector<CarriedInput> files = {{"a.exe", program}, {"b.bin", noise(100000, 5)}};
  const CarriedResources encoded = encodeCarried(files, CarriedBlocks::kCut, 4);
  Collected out;
  ASSERT_EQ(decode(encoded, out, 2, 2), CarriedResult::kDone);
  EXPECT_TRUE(out.files[0] == files[0].bytes);
  EXPECT_TRUE(out.files[1] == files[1].bytes);
}

TEST(CarriedStream, AShortCompressedRunStaysInItsBlock) {
  // Text, random bytes, text: a run of fewer than 8 random 64 KiB pieces
  // is coded with the text around it (one block), one of 8 or more is a
  // block of its own between two.
  const struct {
    std::size_t randomPieces;
    std::size_t blocks;
  } cases[] = {{2, 1}, {7, 1}, {8, 3}, {12, 3}};
  for (const auto& c : cases) {
    Bytes bytes = text(4u << 16);
    const Bytes random = noise(c.randomPieces << 16, 9);
    bytes.insert(bytes.end(), random.begin(), random.end());
    const Bytes after = text(4u << 16);
    bytes.insert(bytes.end(), after.begin(), after.end());
    const CarriedResources encoded = encodeCarried({{"a.bin", bytes}}, CarriedBlocks::kCut, 4);
    EXPECT_EQ(blocksOf(encoded).size(), c.blocks) << c.randomPieces;
    Collected out;
    ASSERT_EQ(decode(encoded, out, 1, 2), CarriedResult::kDone);
    EXPECT_TRUE(out.files[0] == bytes);
  }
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
  for (std::size_t i = 0; i < bytes.size(); i += 4099)
    bytes[i] = static_cast<std::uint8_t>(i >> 12);
  const std::vector<CarriedInput> files = {{"a.txt", bytes}};
  for (CarriedBlocks blocks : {CarriedBlocks::kCut, CarriedBlocks::kSolid}) {
    const CarriedResources one = encodeCarried(files, blocks, 1, 2u << 20);
    const CarriedResources four = encodeCarried(files, blocks, 4, 2u << 20);
    EXPECT_GE(blocksOf(one).size(), 2u);
    EXPECT_TRUE(one.stream == four.stream);
    EXPECT_TRUE(one.index == four.index);
  }
}

TEST(CarriedStream, RefusesWhatIsNotSound) {
  const std::vector<CarriedInput> files = demoLike();
  // Four solid blocks of 400175 bytes.
  const CarriedResources good = encodeCarried(files, CarriedBlocks::kSolid, 1, 410000);
  ASSERT_EQ(blocksOf(good).size(), 4u);
  // (the first block's record, after the files' records)
  static const std::size_t kBlock0 = kCarriedHeaderSize + 4 * kCarriedRecordSize;
  const struct {
    const char* what;
    void (*spoil)(CarriedResources&);
    std::uint32_t files;
  } cases[] = {
      {"a checksum that differs", [](CarriedResources& r) { r.index[kCarriedHeaderSize + 4] ^= 1; },
       4},
      {"a size that differs", [](CarriedResources& r) { r.index[kCarriedHeaderSize + 0] ^= 1; }, 4},
      {"a byte of the stream changed",
       [](CarriedResources& r) { r.stream[r.stream.size() / 3] ^= 0x40; }, 4},
      {"the stream cut short", [](CarriedResources& r) { r.stream.resize(r.stream.size() - 40); },
       4},
      {"bytes after the stream's end", [](CarriedResources& r) { r.stream.push_back(0); }, 4},
      {"a file more than the names", [](CarriedResources&) {}, 3},
      {"an unknown flag", [](CarriedResources& r) { r.index[kCarriedHeaderSize + 8] |= 2; }, 4},
      {"another format version", [](CarriedResources& r) { r.index[0] = 1; }, 4},
      {"a block's decoded size that differs",
       [](CarriedResources& r) { r.index[kBlock0] ^= 1; }, 4},
      {"a block's edge moved, the total kept",
       [](CarriedResources& r) {
         addToWord(r.index, kBlock0, 1);
         addToWord(r.index, kBlock0 + kCarriedBlockRecordSize, -1);
       },
       4},
      {"blocks that hold one byte more than the files",
       [](CarriedResources& r) { addToWord(r.index, kBlock0 + kCarriedBlockRecordSize, 1); }, 4},
      {"a block's coded edge moved in the stream",
       [](CarriedResources& r) {
         addToWord(r.index, kBlock0 + 4, 1);
         addToWord(r.index, kBlock0 + kCarriedBlockRecordSize + 4, -1);
       },
       4},
      {"an empty block",
       [](CarriedResources& r) {
         const std::uint32_t size = carriedWord(&r.index[kBlock0]);
         addToWord(r.index, kBlock0, -static_cast<int>(size));
         addToWord(r.index, kBlock0 + kCarriedBlockRecordSize, static_cast<int>(size));
       },
       4},
      {"a block fewer",
       [](CarriedResources& r) {
         r.index[8] -= 1;
         r.index.resize(r.index.size() - kCarriedBlockRecordSize);
       },
       4},
      {"a last block that is damaged",
       [](CarriedResources& r) { r.stream[r.stream.size() - 100] ^= 0x10; }, 4},
      {"a dictionary byte beyond 40", [](CarriedResources& r) { r.index[1] = 41; }, 4},
      {"an index cut short", [](CarriedResources& r) { r.index.pop_back(); }, 4},
  };
  for (const auto& c : cases) {
    CarriedResources spoilt = good;
    c.spoil(spoilt);
    for (unsigned threads : {0u, 3u}) {
      Collected out;
      EXPECT_EQ(decode(spoilt, out, c.files, threads), CarriedResult::kDamaged) << c.what;
      // A file that does not match never ends.
      for (std::size_t i = 0; i < out.files.size(); ++i) {
        if (out.ended[i]) {
          EXPECT_TRUE(out.files[i] == files[i].bytes) << c.what << ": " << files[i].name;
        }
      }
    }
  }
}

TEST(CarriedStream, TellsAFailedWriteAndMissingMemory) {
  const CarriedResources encoded = encodeCarried(demoLike(), CarriedBlocks::kSolid, 1, 410000);
  for (unsigned threads : {0u, 3u}) {
    Collected failing;
    failing.failWriteOf = 1;
    EXPECT_EQ(decode(encoded, failing, 4, threads), CarriedResult::kOutputFailed);
    EXPECT_EQ(failing.files.size(), 2u);
    memoryRunsOut = true;
    Collected out;
    EXPECT_EQ(decode(encoded, out, 4, threads), CarriedResult::kNoMemory);
    memoryRunsOut = false;
    EXPECT_TRUE(out.files.empty());
  }
}

}  // namespace
