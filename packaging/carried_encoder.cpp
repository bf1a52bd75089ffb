#include "packaging/carried_encoder.h"

#include "pack/checksum.h"
#include "setup/carried_format.h"

#include <cstdlib>
#include <stdexcept>

extern "C" {
#include "Bra.h"
#include "Lzma2Enc.h"
}

namespace {

void* allocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
void release(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc heap = {allocate, release};

void putWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool isProgram(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

// The pack encoder's settings (pack/lzma_codec.cpp: level 9, lc 3, lp 0,
// pb 2, 64 fast bytes, bt4, 48 cycles, a 64 MiB dictionary), which suit
// the programs as well, in LZMA2's chunks: a chunk that does not shrink is
// stored as it is, so compressed packs cost no decoding time.
CLzma2EncProps streamProps(CarriedBlocks blocks, unsigned threads, std::uint64_t total) {
  CLzma2EncProps props;
  Lzma2EncProps_Init(&props);
  CLzmaEncProps& lzma = props.lzmaProps;
  lzma.level = 9;
  lzma.dictSize = 1u << 26;
  lzma.lc = 3;
  lzma.lp = 0;
  lzma.pb = 2;
  lzma.algo = 1;
  lzma.fb = 64;
  lzma.btMode = 1;
  lzma.numHashBytes = 4;
  lzma.mc = 48;
  // The dictionary (and what the decoder allocates) no larger than the
  // data a block holds: no match can reach further.
  lzma.reduceSize = blocks == CarriedBlocks::kSolid || total < kCarriedBlockSize ? total : kCarriedBlockSize;
  if (blocks == CarriedBlocks::kSolid) {
    props.blockSize = LZMA2_ENC_PROPS_BLOCK_SIZE_SOLID;
    lzma.numThreads = 2;  // the match finder's own thread
    props.numBlockThreads_Max = 1;
    props.numTotalThreads = 2;
  } else {
    props.blockSize = kCarriedBlockSize;
    lzma.numThreads = 1;
    const int count = threads > 0 ? static_cast<int>(threads) : 1;
    props.numBlockThreads_Max = count;
    props.numTotalThreads = count;
  }
  return props;
}

}  // namespace

CarriedResources encodeCarried(const std::vector<CarriedInput>& files, CarriedBlocks blocks,
                               unsigned threads) {
  CarriedResources out;
  std::uint64_t total = 0;
  for (const CarriedInput& file : files) total += file.bytes.size();
  if (total >= 0xFFFFFFFFull) throw std::runtime_error("the carried files reach 4 GiB");

  std::vector<std::uint8_t> joined;
  joined.reserve(static_cast<std::size_t>(total));
  std::vector<std::uint8_t> records;
  for (const CarriedInput& file : files) {
    out.names += file.name + "\n";
    const std::size_t start = joined.size();
    joined.insert(joined.end(), file.bytes.begin(), file.bytes.end());
    const bool program = isProgram(file.bytes);
    if (program) {
      std::uint32_t state = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
      z7_BranchConvSt_X86_Enc(joined.data() + start, file.bytes.size(), 0, &state);
    }
    putWord(records, static_cast<std::uint32_t>(file.bytes.size()));
    putWord(records, packChecksum(file.bytes.data(), file.bytes.size()));
    putWord(records, program ? kCarriedX86 : 0);
  }

  CLzma2EncHandle encoder = Lzma2Enc_Create(&heap, &heap);
  if (encoder == nullptr) throw std::runtime_error("out of memory");
  const CLzma2EncProps props = streamProps(blocks, threads, total);
  SRes result = Lzma2Enc_SetProps(encoder, &props);
  Lzma2Enc_SetDataSize(encoder, total);
  const std::uint8_t dictionary = Lzma2Enc_WriteProperties(encoder);
  // Room for the stream: stored chunks add 3 bytes per 64 KiB, and the
  // end mark one.
  std::size_t capacity = static_cast<std::size_t>(total + total / 1024 + 1024);
  out.stream.resize(capacity);
  if (result == SZ_OK) {
    result = Lzma2Enc_Encode2(encoder, nullptr, out.stream.data(), &capacity, nullptr,
                              joined.data(), joined.size(), nullptr);
  }
  Lzma2Enc_Destroy(encoder);
  if (result != SZ_OK) throw std::runtime_error("the LZMA2 encoder failed (" + std::to_string(result) + ")");
  out.stream.resize(capacity);

  out.index.push_back(kCarriedFormatVersion);
  out.index.push_back(dictionary);
  out.index.push_back(0);
  out.index.push_back(0);
  putWord(out.index, static_cast<std::uint32_t>(files.size()));
  out.index.insert(out.index.end(), records.begin(), records.end());
  return out;
}
