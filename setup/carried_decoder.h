// Decoding the stream of setup.exe's carried files (setup/carried_format.h):
// its blocks' LZMA2 on several threads at once, then, in the files' order,
// the x86 branch filter undone for the programs and each file checked
// against its size and checksum. The files are handed on piece by piece as
// their blocks decode, so that a large one never sits in memory whole: the
// memory held is one block for each decoding thread (at most
// kCarriedMaxBlock each), their decoders' tables and a 1 MiB piece.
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

// Threads and counting signals: setup.exe's kernel32 threads and
// semaphores, the tests' own. Each block's decoding thread hands its block
// over by giving a signal and waits on another for the block to be taken.
struct CarriedThreads {
  unsigned count;  // the decoding threads wanted (the processors)
  // Runs run(argument) on a new thread; its handle, or null when none.
  void* (*start)(void (*run)(void* argument), void* argument);
  void (*join)(void* thread);  // waits for the thread's end, lets it go
  void* (*newSignal)();        // a signal with no count; null when none
  void (*give)(void* signal);  // adds one to its count
  void (*take)(void* signal);  // waits for a count, removes it
  void (*dropSignal)(void* signal);
};

enum class CarriedResult {
  kDone,         // every file decoded, verified and ended
  kDamaged,      // an index or stream that is not sound, or a checksum differs
  kNoMemory,     // the dictionary or the tables could not be allocated
  kOutputFailed  // the output returned false
};

// Decodes the stream of `files` files, with the index and stream resources
// as they are stored, on up to threads->count threads beside the caller's
// (on the caller's alone when `threads` is null, or no thread or signal can
// be had). The output is called on the calling thread only. It has seen
// every file of a kDone, and for any other result it may have seen the
// start of some: the caller removes what it wrote. The result is the same
// whatever the threads.
CarriedResult decodeCarried(const uint8_t* index, uint32_t indexSize, uint32_t files,
                            const uint8_t* stream, uint32_t streamSize, const CarriedMemory& memory,
                            const CarriedThreads* threads, const CarriedOutput& output);
