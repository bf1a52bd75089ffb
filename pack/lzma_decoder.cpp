#include "pack/lzma_decoder.h"

#include <cstdlib>
#include <new>

extern "C" {
#include "LzmaDec.h"
}

namespace {

void* allocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
void release(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc heap = {allocate, release};

}  // namespace

bool lzmaDecode(const std::uint8_t* stored, std::size_t storedSize, std::uint8_t* out,
                std::size_t size) {
  if (storedSize < LZMA_PROPS_SIZE) return false;
  SizeT outSize = size;
  SizeT inSize = storedSize - LZMA_PROPS_SIZE;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes result = LzmaDecode(out, &outSize, stored + LZMA_PROPS_SIZE, &inSize, stored,
                                 LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &heap);
  // Without an end marker the stream ends where the output limit is reached;
  // a stream that needs more input than it has is damaged.
  return result == SZ_OK && outSize == size && status != LZMA_STATUS_NEEDS_MORE_INPUT;
}

class LzmaStepDecoder::State {
 public:
  CLzmaDec decoder;
  const std::uint8_t* input = nullptr;
  std::size_t inputLeft = 0;
  std::size_t size = 0;
  bool usable = false;
  bool failed = false;
};

LzmaStepDecoder::LzmaStepDecoder(const std::uint8_t* stored, std::size_t storedSize,
                                 std::uint8_t* out, std::size_t size)
    : state_(new (std::nothrow) State) {
  if (!state_) return;
  State& s = *state_;
  LzmaDec_CONSTRUCT(&s.decoder)
      // As the one-call decoder: fewer stream bytes than the range coder's
      // first five cannot be a stream.
      if (storedSize < LZMA_PROPS_SIZE + 5) return;
  if (LzmaDec_AllocateProbs(&s.decoder, stored, LZMA_PROPS_SIZE, &heap) != SZ_OK) return;
  // The output is the dictionary buffer: it never wraps, since decoding
  // stops at size.
  s.decoder.dic = out;
  s.decoder.dicBufSize = size;
  LzmaDec_Init(&s.decoder);
  s.input = stored + LZMA_PROPS_SIZE;
  s.inputLeft = storedSize - LZMA_PROPS_SIZE;
  s.size = size;
  s.usable = true;
}

LzmaStepDecoder::~LzmaStepDecoder() {
  if (state_) LzmaDec_FreeProbs(&state_->decoder, &heap);
}

std::size_t LzmaStepDecoder::decoded() const {
  return state_ && state_->usable ? state_->decoder.dicPos : 0;
}

LzmaStepDecoder::Step LzmaStepDecoder::decodeTo(std::size_t limit) {
  if (!state_ || !state_->usable || state_->failed) return Step::kFailed;
  State& s = *state_;
  if (limit > s.size) limit = s.size;
  if (s.decoder.dicPos < limit) {
    SizeT consumed = s.inputLeft;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result =
        LzmaDec_DecodeToDic(&s.decoder, limit, s.input, &consumed, LZMA_FINISH_ANY, &status);
    s.input += consumed;
    s.inputLeft -= consumed;
    // The decoder stops short of the limit only when the stream has ended
    // (an end marker, or no more input) or is damaged; at the limit it has
    // not looked for more input, as the one-call decode does not.
    if (result != SZ_OK || s.decoder.dicPos < limit) {
      s.failed = true;
      return Step::kFailed;
    }
  }
  return s.decoder.dicPos == s.size ? Step::kDone : Step::kMore;
}
