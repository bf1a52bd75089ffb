// The pack's LZMA encoder: raw LZMA1 streams behind a 5-byte properties
// block. This pair of files and the decoder's (lzma_decoder.h) are the only
// places that see the LZMA SDK; the decoder is apart so that a program that
// only unpacks links no encoder.
#pragma once

#include <cstddef>
#include <cstdint>

// The SDK's result codes that callers tell apart.
constexpr int kLzmaOutOfMemory = 2;  // SZ_ERROR_MEM
constexpr int kLzmaOutputFull = 7;   // SZ_ERROR_OUTPUT_EOF

// The dictionary every stream states in its properties block: 64 MiB.
constexpr std::uint32_t kLzmaStatedDictionary = 1u << 26;

// The dictionary the encoder works with for an input of size bytes: the
// smallest power of two that holds the input, at least 4 KiB and at most the
// stated 64 MiB. No match reaches before the input's start, so the stream is
// the one the full dictionary would give and decodes with the stated one;
// the encoder only skips allocating and clearing a match finder for 64 MiB.
std::uint32_t lzmaWorkingDictionary(std::size_t size);

// The encoder's settings: level 9's (lc 3, lp 0, pb 2, normal algorithm,
// 64 fast bytes, bt4 match finder, 48 cycles) with the 64 MiB dictionary,
// the match finder on two threads of its own, no end marker. Its properties
// block is 5D 00 00 00 04 whatever dictionary it works with.
//
// One encoder keeps its match finder and its threads from one file to the
// next (reallocated only when a file needs a larger dictionary than any
// before); each encode starts from a fresh state, so its output equals that
// of the SDK's one-call LzmaEncode with the full dictionary.
// Not shared between threads: one encoder per thread.
class LzmaEncoder {
 public:
  LzmaEncoder();
  ~LzmaEncoder();
  LzmaEncoder(const LzmaEncoder&) = delete;
  LzmaEncoder& operator=(const LzmaEncoder&) = delete;

  // Encodes size bytes into out[0, capacity): the 5 properties bytes, then
  // the stream. Returns 0 and the total written (5 + stream) in written, or
  // the SDK's error code (SZ_ERROR_OUTPUT_EOF = 7 when it does not fit,
  // SZ_ERROR_MEM = 2 when memory runs out).
  int encode(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t capacity,
             std::size_t& written);

 private:
  void* handle_ = nullptr;        // the SDK's CLzmaEncHandle, created on first use
  std::uint32_t dictionary_ = 0;  // the dictionary the handle is set to
};

// The SDK's one-call encoder with the same settings and the full 64 MiB
// dictionary, allocating everything per call: what LzmaEncoder::encode must
// match. Same results.
int lzmaEncodeOnce(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                   std::size_t capacity, std::size_t& written);
