// The encoding side of setup.exe's carried files (setup/carried_format.h):
// the names, the index of sizes and checksums, and the one LZMA2 stream of
// all files, the programs through the x86 branch filter first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CarriedInput {
  std::string name;  // UTF-8, a plain file name
  std::vector<std::uint8_t> bytes;
};

struct CarriedResources {
  std::string names;                // resource kCarriedNames
  std::vector<std::uint8_t> index;  // resource kCarriedIndex
  std::vector<std::uint8_t> stream; // resource kCarriedStream
};

// How the stream is cut into blocks, each coded on its own (with a fresh
// dictionary) and so on a thread of its own.
enum class CarriedBlocks {
  kSolid,  // one block: every match across all files counts; one thread
           // (and the match finder's own)
  kCut,    // runs of 64 KiB pieces that look compressed already (a
           // compressed pack's files), stored without trying unless they
           // repeat themselves (fast settings then), and runs of the others,
           // in blocks of at most kCarriedBlockSize
};
constexpr std::uint32_t kCarriedBlockSize = 4u << 20;

// Encodes the files in their order. The output depends only on the files
// and the blocks, not on `threads` (how many blocks are coded at once).
// Throws std::runtime_error when the encoder fails or the total reaches
// 4 GiB.
CarriedResources encodeCarried(const std::vector<CarriedInput>& files, CarriedBlocks blocks,
                               unsigned threads);
