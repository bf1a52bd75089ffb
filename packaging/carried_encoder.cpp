#include "packaging/carried_encoder.h"

#include "pack/checksum.h"
#include "setup/carried_format.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

extern "C" {
#include "Bra.h"
#include "Lzma2Enc.h"
}

namespace {

void* allocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
void release(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc heap = {allocate, release};

void putWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool isProgram(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

// The pack encoder's settings (pack/lzma_codec.cpp: level 9, lc 3, lp 0,
// pb 2, 64 fast bytes, bt4, 48 cycles, a 64 MiB dictionary), which suit
// the programs as well, in LZMA2's chunks: a chunk that does not shrink is
// stored as it is, so compressed packs cost no decoding time.
CLzma2EncProps streamProps(std::uint64_t size, int threads, bool fast) {
  CLzma2EncProps props;
  Lzma2EncProps_Init(&props);
  CLzmaEncProps& lzma = props.lzmaProps;
  lzma.level = 9;
  lzma.dictSize = 1u << 26;
  lzma.lc = 3;
  lzma.lp = 0;
  lzma.pb = 2;
  lzma.algo = 1;
  lzma.fb = 64;
  lzma.btMode = 1;
  lzma.numHashBytes = 4;
  lzma.mc = 48;
  // The dictionary (and what the decoder allocates) no larger than the
  // data: no match can reach further.
  lzma.reduceSize = size;
  lzma.numThreads = threads;  // 2: the match finder's own thread
  if (fast) {
    // For data that is compressed already but repeats itself (the same
    // file twice in a pack): the repeats are long and easy to find, and
    // the optimal parser would only spend its time on literals.
    lzma.level = 1;
    lzma.algo = 0;
    lzma.btMode = 0;
    lzma.mc = 8;
  }
  props.blockSize = LZMA2_ENC_PROPS_BLOCK_SIZE_SOLID;
  props.numBlockThreads_Max = 1;
  props.numTotalThreads = threads;
  return props;
}

// One block of the stream: an LZMA2 stream of its own, whose first chunk
// resets the dictionary.
struct Block {
  std::size_t start = 0;
  std::size_t size = 0;
  bool looksCompressed = false;  // stored as it is, unless it repeats itself
  std::vector<std::uint8_t> coded;
  std::uint8_t dictionary = 0;  // the LZMA2 dictionary byte it needs
};

// The encoder's LZMA2 stream of the block's data, its end mark included.
void encodeBlock(const std::uint8_t* data, Block& block, int threads, bool fast) {
  CLzma2EncHandle encoder = Lzma2Enc_Create(&heap, &heap);
  if (encoder == nullptr) throw std::runtime_error("out of memory");
  const CLzma2EncProps props = streamProps(block.size, threads, fast);
  SRes result = Lzma2Enc_SetProps(encoder, &props);
  Lzma2Enc_SetDataSize(encoder, block.size);
  block.dictionary = Lzma2Enc_WriteProperties(encoder);
  // Room for the chunks: a stored one adds 3 bytes per 64 KiB, and the end
  // mark one.
  std::size_t capacity = block.size + block.size / 1024 + 1024;
  block.coded.resize(capacity);
  if (result == SZ_OK) {
    result = Lzma2Enc_Encode2(encoder, nullptr, block.coded.data(), &capacity, nullptr,
                              data + block.start, block.size, nullptr);
  }
  Lzma2Enc_Destroy(encoder);
  if (result != SZ_OK || capacity == 0) {
    throw std::runtime_error("the LZMA2 encoder failed (" + std::to_string(result) + ")");
  }
  block.coded.resize(capacity);
}

// LZMA2's uncompressed chunks: a control byte (1: with a dictionary reset,
// 2: without), the size less one (16 bits, big-endian), the bytes.
void storeBlock(const std::uint8_t* data, Block& block) {
  for (std::size_t done = 0; done < block.size;) {
    const std::size_t size = std::min<std::size_t>(block.size - done, 1u << 16);
    block.coded.push_back(done == 0 ? 1 : 2);
    block.coded.push_back(static_cast<std::uint8_t>((size - 1) >> 8));
    block.coded.push_back(static_cast<std::uint8_t>(size - 1));
    block.coded.insert(block.coded.end(), data + block.start + done,
                       data + block.start + done + size);
    done += size;
  }
  block.coded.push_back(0);  // the end mark
}

// Bytes that look random (8 bits of order-0 entropy per byte, less a
// little): compressed data, which LZMA would not shrink and takes as long
// as anything else to try (about 2 MB/s at these settings).
bool looksCompressed(const std::uint8_t* data, std::size_t size) {
  if (size < 4096) return false;
  std::size_t counts[256] = {};
  for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
  double bits = 0;
  for (std::size_t count : counts) {
    if (count == 0) continue;
    const double p = double(count) / double(size);
    bits -= p * std::log2(p);
  }
  return bits > 7.9;
}

// True when at least 1/32 of the bytes repeat earlier ones of the same
// data, in runs of 32 bytes or more: 32-byte windows at every 16th position
// are remembered, every window is looked up.
bool repeatsItself(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kWindow = 32, kStep = 16;
  if (size < 2 * kWindow) return false;
  constexpr std::uint64_t kBase = 0x100000001B3ull;
  std::uint64_t power = 1;  // kBase^kWindow, for the byte leaving the window
  for (std::size_t i = 0; i < kWindow; ++i) power *= kBase;
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(size / kStep);
  std::uint64_t hash = 0;
  std::size_t repeated = 0, covered = 0;  // covered: the end of the last repeat counted
  for (std::size_t i = 0; i < size; ++i) {
    hash = hash * kBase + data[i];
    if (i >= kWindow) hash -= power * data[i - kWindow];
    if (i + 1 < kWindow) continue;
    const std::size_t start = i + 1 - kWindow;
    if (start >= covered && seen.count(hash) != 0) {
      repeated += kStep;
      covered = start + kStep;
    }
    if (start % kStep == 0) seen.insert(hash);
  }
  return repeated * 32 >= size;
}

// The data's blocks when cut: runs of 64 KiB pieces that look compressed,
// and runs of the others, each in blocks of at most kCarriedBlockSize.
std::vector<Block> cutIntoBlocks(const std::vector<std::uint8_t>& data) {
  constexpr std::size_t kPiece = 1u << 16;
  const std::size_t pieces = (data.size() + kPiece - 1) / kPiece;
  std::vector<bool> compressedPiece(pieces);
  for (std::size_t i = 0; i < pieces; ++i) {
    compressedPiece[i] =
        looksCompressed(data.data() + i * kPiece, std::min(kPiece, data.size() - i * kPiece));
  }
  // A run of fewer than 8 compressed-looking pieces (512 KiB) between
  // others (small compressed files among a pack's stored ones) is coded
  // with them, so that their block, and its dictionary, goes on across it:
  // on a payload of many small files, 3.3 MB less than a block cut there.
  constexpr std::size_t kShortRun = 8;
  for (std::size_t i = 0; i < pieces;) {
    std::size_t end = i;
    while (end < pieces && compressedPiece[end]) ++end;
    if (end > i && end - i < kShortRun && i > 0 && end < pieces) {
      for (std::size_t k = i; k < end; ++k) compressedPiece[k] = false;
    }
    i = end > i ? end : i + 1;
  }
  std::vector<Block> blocks;
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, data.size() - at);
    const bool compressed = compressedPiece[at / kPiece];
    if (blocks.empty() || blocks.back().looksCompressed != compressed ||
        blocks.back().size + size > kCarriedBlockSize) {
      blocks.emplace_back();
      blocks.back().start = at;
      blocks.back().looksCompressed = compressed;
    }
    blocks.back().size += size;
  }
  return blocks;
}

}  // namespace

CarriedResources encodeCarried(const std::vector<CarriedInput>& files, CarriedBlocks blocks,
                               unsigned threads, std::uint32_t solidBlockSize) {
  if (solidBlockSize == 0 || solidBlockSize > kCarriedMaxBlock) {
    throw std::runtime_error("a solid block of 1 byte to " + std::to_string(kCarriedMaxBlock >> 20) +
                             " MiB");
  }
  CarriedResources out;
  std::uint64_t total = 0;
  for (const CarriedInput& file : files) total += file.bytes.size();
  if (total >= 0xFFFFFFFFull) throw std::runtime_error("the carried files reach 4 GiB");

  std::vector<std::uint8_t> joined;
  joined.reserve(static_cast<std::size_t>(total));
  std::vector<std::uint8_t> records;
  for (const CarriedInput& file : files) {
    out.names += file.name + "\n";
    const std::size_t start = joined.size();
    joined.insert(joined.end(), file.bytes.begin(), file.bytes.end());
    const bool program = isProgram(file.bytes);
    if (program) {
      std::uint32_t state = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
      z7_BranchConvSt_X86_Enc(joined.data() + start, file.bytes.size(), 0, &state);
    }
    putWord(records, static_cast<std::uint32_t>(file.bytes.size()));
    putWord(records, packChecksum(file.bytes.data(), file.bytes.size()));
    putWord(records, program ? kCarriedX86 : 0);
  }

  std::vector<Block> parts;
  if (blocks == CarriedBlocks::kSolid) {
    // Blocks of about solidBlockSize, all of one size, so that they take
    // their threads about as long to decode.
    const std::uint64_t count = std::max<std::uint64_t>(1, (total + solidBlockSize - 1) / solidBlockSize);
    const std::uint64_t each = (total + count - 1) / count;
    for (std::uint64_t at = 0; at < total; at += each) {
      parts.emplace_back();
      parts.back().start = static_cast<std::size_t>(at);
      parts.back().size = static_cast<std::size_t>(std::min<std::uint64_t>(each, total - at));
    }
  } else {
    parts = cutIntoBlocks(joined);
  }
  // The blocks, largest first, on the threads. One that looks compressed
  // is stored as it is, unless it repeats itself: then the fast settings
  // find the repeats.
  std::vector<Block*> queue;
  for (Block& block : parts) queue.push_back(&block);
  std::stable_sort(queue.begin(), queue.end(),
                   [](const Block* a, const Block* b) { return a->size > b->size; });
  // A solid block is coded with the match finder on a thread of its own.
  const int matchThreads = blocks == CarriedBlocks::kSolid ? 2 : 1;
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::string failure;
  auto work = [&] {
    for (std::size_t i = next++; i < queue.size(); i = next++) {
      try {
        Block& block = *queue[i];
        if (!block.looksCompressed) {
          encodeBlock(joined.data(), block, matchThreads, false);
        } else if (repeatsItself(joined.data() + block.start, block.size)) {
          encodeBlock(joined.data(), block, matchThreads, true);
        } else {
          storeBlock(joined.data(), block);
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(failing);
        failure = e.what();
      }
    }
  };
  std::vector<std::thread> workers;
  const std::size_t count = std::min<std::size_t>(std::max(threads, 1u), queue.size());
  for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  if (!failure.empty()) throw std::runtime_error(failure);

  // The dictionary the decoder needs: the largest a block asks for (a
  // stored block only passes through it).
  std::uint8_t dictionary = 0;
  for (const Block& block : parts) {
    dictionary = std::max(dictionary, block.dictionary);
    out.stream.insert(out.stream.end(), block.coded.begin(), block.coded.end());
    putWord(records, static_cast<std::uint32_t>(block.size));
    putWord(records, static_cast<std::uint32_t>(block.coded.size()));
  }

  out.index.push_back(kCarriedFormatVersion);
  out.index.push_back(dictionary);
  out.index.push_back(0);
  out.index.push_back(0);
  putWord(out.index, static_cast<std::uint32_t>(files.size()));
  putWord(out.index, static_cast<std::uint32_t>(parts.size()));
  out.index.insert(out.index.end(), records.begin(), records.end());
  return out;
}
