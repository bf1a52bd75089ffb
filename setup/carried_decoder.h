// Decoding the stream of setup.exe's carried files (setup/carried_format.h):
// LZMA2, then the x86 branch filter undone for the programs, each file
// checked against its size and checksum. The files are handed on piece by
// piece as they decode, so that a large one never sits in memory whole:
// the memory held is the stream's dictionary (at most the total of the
// files), the decoder's tables and a 1 MiB piece.
//
// Freestanding (no C or C++ library, no exceptions): setup.exe links it,
// and the native tests too.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Where memory comes from: setup.exe's process heap, the tests' malloc.
struct CarriedMemory {
  void* (*allocate)(size_t size);  // null when there is none
  void (*release)(void* address);  // takes null too
};

// Where the decoded files go, in the index's order. Each returns false to
// stop the decoding (a file that cannot be written).
struct CarriedOutput {
  void* context;
  bool (*begin)(void* context, uint32_t index);  // file index starts
  bool (*write)(void* context, const uint8_t* data, uint32_t size);
  // The file's bytes are all written and have matched its size and
  // checksum. A file whose checksum differs gets no end.
  bool (*end)(void* context, uint32_t index);
};

enum class CarriedResult {
  kDone,         // every file decoded, verified and ended
  kDamaged,      // an index or stream that is not sound, or a checksum differs
  kNoMemory,     // the dictionary or the tables could not be allocated
  kOutputFailed  // the output returned false
};

// Decodes the stream of `files` files, with the index and stream resources
// as they are stored. The output has seen every file of a kDone, and for
// any other result it may have seen the start of some: the caller removes
// what it wrote.
CarriedResult decodeCarried(const uint8_t* index, uint32_t indexSize, uint32_t files,
                            const uint8_t* stream, uint32_t streamSize, const CarriedMemory& memory,
                            const CarriedOutput& output);
