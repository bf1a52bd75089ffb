#include "pack/lzma_decoder.h"

#include <cstdlib>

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
