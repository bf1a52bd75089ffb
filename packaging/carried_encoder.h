// The encoding side of setup.exe's carried files (setup/carried_format.h):
// the names, the index of sizes, checksums and blocks, and the blocks'
// LZMA2 streams of all files, the programs through the x86 branch filter
// first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CarriedInput {
  std::string name;  // UTF-8, a plain file name
  std::vector<std::uint8_t> bytes;
};

struct CarriedResources {
  std::string names;                 // resource kCarriedNames
  std::vector<std::uint8_t> index;   // resource kCarriedIndex
  std::vector<std::uint8_t> stream;  // resource kCarriedStream
};

// How the stream is cut into blocks, each coded on its own (with a fresh
// dictionary) and so on a thread of its own, and decoded so too.
enum class CarriedBlocks {
  kSolid,  // blocks of one size, about solidBlockSize: every match inside
           // a block counts, whatever file it reaches into; each coded
           // with the match finder on a thread of its own
  kCut,    // runs of 64 KiB pieces that look compressed already (a
           // compressed pack's files), stored without trying unless they
           // repeat themselves (fast settings then), and runs of the others,
           // in blocks of at most kCarriedBlockSize; a run of fewer than 8
           // compressed-looking pieces among others is coded with them
};
constexpr std::uint32_t kCarriedBlockSize = 8u << 20;
// A solid block's size unless told otherwise: on 54 MiB of small files
// 16.1 MB, against 16.8 MB in blocks of 16 MiB and 17.8 MB of 8 MiB.
constexpr std::uint32_t kCarriedSolidBlockSize = 32u << 20;

// Encodes the files in their order. The output depends only on the files,
// the blocks and solidBlockSize, not on `threads` (how many blocks are
// coded at once). Throws std::runtime_error when the encoder fails, the
// total reaches 4 GiB, or solidBlockSize is 0 or beyond kCarriedMaxBlock.
CarriedResources encodeCarried(const std::vector<CarriedInput>& files, CarriedBlocks blocks,
                               unsigned threads,
                               std::uint32_t solidBlockSize = kCarriedSolidBlockSize);
