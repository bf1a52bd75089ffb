#include "pack/lzma_codec.h"

#include <cstdlib>

extern "C" {
#include "LzmaEnc.h"
}

namespace {

void* allocate(void*, size_t size) { return std::malloc(size); }
void release(void*, void* address) { std::free(address); }
ISzAlloc heap = {allocate, release};

CLzmaEncProps packProps() {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = 9;  // everything else stays at the level's default
  return props;
}

static_assert(kLzmaOutOfMemory == SZ_ERROR_MEM && kLzmaOutputFull == SZ_ERROR_OUTPUT_EOF,
              "the SDK's result codes");

}  // namespace

LzmaEncoder::LzmaEncoder() = default;

LzmaEncoder::~LzmaEncoder() {
  if (handle_ != nullptr) LzmaEnc_Destroy(handle_, &heap, &heap);
}

int LzmaEncoder::encode(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                        std::size_t capacity, std::size_t& written) {
  written = 0;
  if (capacity < LZMA_PROPS_SIZE) return SZ_ERROR_OUTPUT_EOF;
  if (handle_ == nullptr) {
    handle_ = LzmaEnc_Create(&heap);
    if (handle_ == nullptr) return SZ_ERROR_MEM;
    const CLzmaEncProps props = packProps();
    const SRes set = LzmaEnc_SetProps(handle_, &props);
    if (set != SZ_OK) {
      LzmaEnc_Destroy(handle_, &heap, &heap);
      handle_ = nullptr;
      return set;
    }
  }
  SizeT propsSize = LZMA_PROPS_SIZE;
  SRes result = LzmaEnc_WriteProperties(handle_, out, &propsSize);
  if (result != SZ_OK) return result;
  SizeT streamSize = capacity - LZMA_PROPS_SIZE;
  result = LzmaEnc_MemEncode(handle_, out + LZMA_PROPS_SIZE, &streamSize, data, size, 0,
                             nullptr, &heap, &heap);
  if (result == SZ_OK) written = LZMA_PROPS_SIZE + streamSize;
  return result;
}

int lzmaEncodeOnce(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                   std::size_t capacity, std::size_t& written) {
  written = 0;
  if (capacity < LZMA_PROPS_SIZE) return SZ_ERROR_OUTPUT_EOF;
  const CLzmaEncProps props = packProps();
  SizeT propsSize = LZMA_PROPS_SIZE;
  SizeT streamSize = capacity - LZMA_PROPS_SIZE;
  const SRes result = LzmaEncode(out + LZMA_PROPS_SIZE, &streamSize, data, size, &props, out,
                                 &propsSize, 0, nullptr, &heap, &heap);
  if (result == SZ_OK) written = LZMA_PROPS_SIZE + streamSize;
  return result;
}
