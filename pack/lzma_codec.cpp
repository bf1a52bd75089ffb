/*
 * Turns a buffer into a 5-byte properties block followed by a raw LZMA1 stream, by two routes that
 * share packProps. LzmaEncoder::encode keeps one SDK handle between calls and sets it to a
 * dictionary fitted to the input; lzmaEncodeOnce has the SDK build and free everything per call.
 * Both leave written at 0 unless the SDK reports success.
 */
#include "pack/lzma_codec.h"

#include "common/little_endian.h"

#include <cstdlib>

extern "C" {
#include "LzmaEnc.h"
}

namespace {

void* allocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
void release(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc heap = {allocate, release};

constexpr int kLc = 3, kLp = 0, kPb = 2;
constexpr std::uint32_t kSmallestDictionary = 1u << 12;

// Level 9's settings spelt out, so that they do not move with the SDK's
// defaults (whose level 9 dictionary depends on the build's word size).
CLzmaEncProps packProps(std::uint32_t dictionary) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = 9;
  props.dictSize = dictionary;
  props.lc = kLc;
  props.lp = kLp;
  props.pb = kPb;
  props.algo = 1;
  props.fb = 64;
  props.btMode = 1;
  props.numHashBytes = 4;
  props.mc = 48;
  props.numThreads = 2;
  // With no marker the stream does not say where it ends, so a reader must get the decoded size
  // from elsewhere.
  props.writeEndMark = 0;
  return props;
}

// The block every stream carries: lc, lp, pb and the stated dictionary.
void writeStatedProperties(std::uint8_t* out) {
  // (2 * 5 + 0) * 9 + 3 = 93, the byte 5D.
  out[0] = static_cast<std::uint8_t>((kPb * 5 + kLp) * 9 + kLc);
  LittleEndian::store32(out + 1, kLzmaStatedDictionary);
}

static_assert(kLzmaOutOfMemory == SZ_ERROR_MEM && kLzmaOutputFull == SZ_ERROR_OUTPUT_EOF,
              "the SDK's result codes");

}  // namespace

std::uint32_t lzmaWorkingDictionary(std::size_t size) {
  // 5,000 bytes give 8,192; 0 to 4,096 bytes give 4,096. Stopping at 1 << 26 also keeps the shift
  // from overflowing.
  std::uint32_t dictionary = kSmallestDictionary;
  while (dictionary < size && dictionary < kLzmaStatedDictionary) dictionary <<= 1;
  return dictionary;
}

LzmaEncoder::LzmaEncoder() = default;

LzmaEncoder::~LzmaEncoder() {
  if (handle_ != nullptr) LzmaEnc_Destroy(static_cast<CLzmaEncHandle>(handle_), &heap, &heap);
}

int LzmaEncoder::encode(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                        std::size_t capacity, std::size_t& written) {
  written = 0;
  // Also keeps the subtraction for streamSize from wrapping.
  if (capacity < LZMA_PROPS_SIZE) return SZ_ERROR_OUTPUT_EOF;
  if (handle_ == nullptr) {
    handle_ = LzmaEnc_Create(&heap);
    if (handle_ == nullptr) return SZ_ERROR_MEM;
    // No working dictionary is 0, so a new handle always gets its settings below.
    dictionary_ = 0;
  }
  CLzmaEncHandle handle = static_cast<CLzmaEncHandle>(handle_);
  const std::uint32_t dictionary = lzmaWorkingDictionary(size);
  if (dictionary != dictionary_) {
    const CLzmaEncProps props = packProps(dictionary);
    const SRes set = LzmaEnc_SetProps(handle, &props);
    if (set != SZ_OK) return set;
    // Noted only after the SDK accepts, so a refused dictionary is tried again.
    dictionary_ = dictionary;
  }
  // Written by hand because the handle knows only the working dictionary, not the stated one.
  writeStatedProperties(out);
  // Goes in as the room left, comes back as the stream's length.
  SizeT streamSize = capacity - LZMA_PROPS_SIZE;
  const SRes result = LzmaEnc_MemEncode(handle, out + LZMA_PROPS_SIZE, &streamSize, data, size, 0,
                                        nullptr, &heap, &heap);
  if (result == SZ_OK) written = LZMA_PROPS_SIZE + streamSize;
  return result;
}

int lzmaEncodeOnce(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                   std::size_t capacity, std::size_t& written) {
  written = 0;
  if (capacity < LZMA_PROPS_SIZE) return SZ_ERROR_OUTPUT_EOF;
  const CLzmaEncProps props = packProps(kLzmaStatedDictionary);
  SizeT propsSize = LZMA_PROPS_SIZE;
  SizeT streamSize = capacity - LZMA_PROPS_SIZE;
  const SRes result = LzmaEncode(out + LZMA_PROPS_SIZE, &streamSize, data, size, &props, out,
                                 &propsSize, 0, nullptr, &heap, &heap);
  if (result == SZ_OK) written = LZMA_PROPS_SIZE + streamSize;
  return result;
}
