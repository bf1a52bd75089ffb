// The layout of the files setup.exe carries, as resources of type RT_RCDATA:
// written by packaging/setup_carry.cpp at build time, read by setup.exe
// (setup/win32/carried_files.cpp, setup/carried_decoder.cpp).
//
//   id 1  the file names, UTF-8, each ended by a line feed, in order
//   id 2  the index: a header, one record per name in the same order, then
//         one record per block
//   id 3  the stream: the blocks' coded bytes one after another. Decoded
//         and put one after another, the blocks give the files' bytes in
//         the names' order; each program (a file that starts with "MZ")
//         passed the x86 branch filter (BCJ) first, from its position 0 to
//         its end, across the blocks. Each block is an LZMA2 stream of its
//         own (its first chunk resets the dictionary, it ends with the end
//         mark), so the blocks decode at once, each on a thread.
//
// Index header (12 bytes, little-endian): format version (2), the LZMA2
// dictionary byte that covers every block, two zero bytes, the number of
// file records, the number of blocks.
// File record (12 bytes): the file's size, its checksum (the pack
// checksum, pack/checksum.h, of the file as written), flags (kCarriedX86
// or 0).
// Block record (8 bytes): its decoded size (1 to kCarriedMaxBlock), its
// coded size.
//
// Freestanding: setup.exe includes it without a C or C++ library.
#pragma once

#include "common/little_endian.h"

#include <stdint.h>

constexpr int kCarriedNames = 1;
constexpr int kCarriedIndex = 2;
constexpr int kCarriedStream = 3;

constexpr uint8_t kCarriedFormatVersion = 2;
constexpr uint32_t kCarriedHeaderSize = 12;
constexpr uint32_t kCarriedRecordSize = 12;
constexpr uint32_t kCarriedBlockRecordSize = 8;
// The largest block: what one decoding thread holds at once.
constexpr uint32_t kCarriedMaxBlock = 32u << 20;
// The file passed the x86 branch filter before compression.
constexpr uint32_t kCarriedX86 = 1;

// A little-endian word of the index.
inline uint32_t carriedWord(const uint8_t* p) { return LittleEndian::load32(p); }
