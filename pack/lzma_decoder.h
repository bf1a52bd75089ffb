// The pack's LZMA decoder: raw LZMA1 streams behind a 5-byte properties
// block. With the encoder's pair (lzma_codec.h) the only place that sees the
// LZMA SDK; on its own so that the unpacking side links no encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Decodes stored bytes (the properties block, then the stream) into
// out[0, size) in one call, with the properties the block names. Returns
// true only when the decoder reports no error and produced exactly size
// bytes. The unpacker decodes in steps (below); this one-call form is the
// reference the steps are checked against.
bool lzmaDecode(const std::uint8_t* stored, std::size_t storedSize, std::uint8_t* out,
                std::size_t size);

// The decode the unpacker uses, in steps: each call of decodeTo adds output
// up to a limit, so that what is decoded can be used (written, checksummed)
// while the rest is still being decoded. out[0, decoded()) is final once a
// step has returned; the decoder only writes past it. The whole output
// stays in out, which is the decoder's dictionary: a stream may refer back
// anywhere in what it has produced, since the encoder's dictionary holds
// the whole entry.
class LzmaStepDecoder {
 public:
  // False (nothing to decode) when the properties block is missing or
  // names properties the decoder refuses, or memory for them is lacking.
  LzmaStepDecoder(const std::uint8_t* stored, std::size_t storedSize, std::uint8_t* out,
                  std::size_t size);
  ~LzmaStepDecoder();
  LzmaStepDecoder(const LzmaStepDecoder&) = delete;
  LzmaStepDecoder& operator=(const LzmaStepDecoder&) = delete;

  enum class Step { kMore, kDone, kFailed };
  // Decodes until limit bytes (at most size) are out. kDone once all size
  // bytes are out, with the same verdict as lzmaDecode; kFailed when the
  // stream is damaged or ends early; kMore otherwise.
  Step decodeTo(std::size_t limit);
  std::size_t decoded() const;

  class State;

 private:
  std::unique_ptr<State> state_;
};
