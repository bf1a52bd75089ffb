// The layout of the files setup.exe carries, as resources of type RT_RCDATA:
// written by packaging/setup_carry.cpp at build time, read by setup.exe
// (setup/win32/carried_files.cpp, setup/carried_decoder.cpp).
//
//   id 1  the file names, UTF-8, each ended by a line feed, in order
//   id 2  the index: a header, then one record per name, in the same order
//   id 3  the stream: the files' bytes one after the other, in the names'
//         order, as one LZMA2 stream; each program (a file that starts with
//         "MZ") passes the x86 branch filter (BCJ) first, from position 0
//
// Index header (8 bytes, little-endian): format version (1), the stream's
// LZMA2 dictionary byte, two zero bytes, the number of records.
// Record (12 bytes): the file's size, its checksum (the pack checksum,
// pack/checksum.h, of the file as written), flags (kCarriedX86 or 0).
//
// Freestanding: setup.exe includes it without a C or C++ library.
#pragma once

#include "common/little_endian.h"

#include <stdint.h>

constexpr int kCarriedNames = 1;
constexpr int kCarriedIndex = 2;
constexpr int kCarriedStream = 3;

constexpr uint8_t kCarriedFormatVersion = 1;
constexpr uint32_t kCarriedHeaderSize = 8;
constexpr uint32_t kCarriedRecordSize = 12;
// The file passed the x86 branch filter before compression.
constexpr uint32_t kCarriedX86 = 1;

// A little-endian word of the index.
inline uint32_t carriedWord(const uint8_t* p) { return LittleEndian::load32(p); }
