// The pack's LZMA encoder: raw LZMA1 streams behind a 5-byte properties
// block. This pair of files and the decoder's (lzma_decoder.h) are the only
// places that see the LZMA SDK; the decoder is apart so that a program that
// only unpacks links no encoder.
#pragma once

#include <cstddef>
#include <cstdint>

// The encoder's settings: level 9 and the level's defaults (64 MiB
// dictionary, lc 3, lp 0, pb 2, normal algorithm, 64 fast bytes, bt4 match
// finder, 48 cycles), no end marker, no dictionary reduction for small
// inputs. Its properties block is 5D 00 00 00 04.
//
// One encoder keeps its match finder (about 700 MB of address space with a
// 64 MiB dictionary) from one file to the next instead of allocating and
// freeing it per file; each encode starts from a fresh state, so its output
// equals that of the SDK's one-call LzmaEncode with the same settings.
// Not shared between threads: one encoder per thread.
// The SDK's result codes that callers tell apart.
constexpr int kLzmaOutOfMemory = 2;  // SZ_ERROR_MEM
constexpr int kLzmaOutputFull = 7;   // SZ_ERROR_OUTPUT_EOF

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
  int encode(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
             std::size_t capacity, std::size_t& written);

 private:
  void* handle_ = nullptr;  // the SDK's CLzmaEncHandle, created on first use
};

// The SDK's one-call encoder with the same settings, allocating everything
// per call; what LzmaEncoder::encode must match. Same results.
int lzmaEncodeOnce(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                   std::size_t capacity, std::size_t& written);
