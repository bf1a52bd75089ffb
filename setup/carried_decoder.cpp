#include "setup/carried_decoder.h"

#include "setup/carried_format.h"

extern "C" {
#include "Bra.h"
#include "Lzma2Dec.h"
}

namespace {

// Decoded bytes are handed on in pieces of this size (fewer, larger writes).
constexpr uint32_t kPieceSize = 1u << 20;
// The x86 filter looks up to 4 bytes ahead: what it has not converted yet
// stays at the piece's start for the next call.
constexpr uint32_t kFilterLookAhead = 4;

// The pack checksum (pack/checksum.h: the reflected CRC-32, polynomial
// 0xEDB88320, the register started at the data's length, no final
// inversion), by slicing by eight as the pack's own, with its eight tables
// made at run time: as constant data they would add 8 KB to setup.exe,
// which carries this code uncompressed.
class Checksum {
 public:
  static void makeTables() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t c = byte;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      of_[0][byte] = c;
    }
    for (int k = 1; k < 8; ++k) {
      for (uint32_t byte = 0; byte < 256; ++byte) {
        of_[k][byte] = (of_[k - 1][byte] >> 8) ^ of_[0][of_[k - 1][byte] & 0xFF];
      }
    }
  }
  explicit Checksum(uint32_t totalSize) : register_(totalSize) {}
  void add(const uint8_t* data, uint32_t size) {
    uint32_t c = register_;
    for (; size >= 8; data += 8, size -= 8) {
      const uint32_t low = carriedWord(data) ^ c;
      const uint32_t high = carriedWord(data + 4);
      c = of_[7][low & 0xFF] ^ of_[6][(low >> 8) & 0xFF] ^ of_[5][(low >> 16) & 0xFF] ^
          of_[4][low >> 24] ^ of_[3][high & 0xFF] ^ of_[2][(high >> 8) & 0xFF] ^
          of_[1][(high >> 16) & 0xFF] ^ of_[0][high >> 24];
    }
    for (; size > 0; ++data, --size) c = (c >> 8) ^ of_[0][(c ^ *data) & 0xFF];
    register_ = c;
  }
  uint32_t value() const { return register_; }

 private:
  static uint32_t of_[8][256];
  uint32_t register_;
};

uint32_t Checksum::of_[8][256];

struct Heap {
  ISzAlloc sdk;  // first, so that the SDK's pointer is the Heap's
  const CarriedMemory* memory;
};

void* heapAllocate(ISzAllocPtr p, size_t size) {
  return reinterpret_cast<const Heap*>(p)->memory->allocate(size);
}
void heapRelease(ISzAllocPtr p, void* address) {
  reinterpret_cast<const Heap*>(p)->memory->release(address);
}

struct Record {
  uint32_t size;
  uint32_t checksum;
  uint32_t flags;
};

Record recordAt(const uint8_t* index, uint32_t n) {
  const uint8_t* p = index + kCarriedHeaderSize + n * kCarriedRecordSize;
  return Record{carriedWord(p), carriedWord(p + 4), carriedWord(p + 8)};
}

// Takes the decoded bytes in stream order and gives each file its own,
// filtered back and checksummed.
class Files {
 public:
  Files(const uint8_t* index, uint32_t count, uint8_t* piece, const CarriedOutput& output)
      : index_(index), count_(count), piece_(piece), output_(output), checksum_(0) {}

  // Starts the first file (or, with none, nothing).
  CarriedResult start() { return count_ == 0 ? CarriedResult::kDone : startFile(0); }

  CarriedResult take(const uint8_t* data, size_t size) {
    while (size > 0) {
      if (current_ >= count_) return CarriedResult::kDamaged;  // more bytes than files
      uint32_t room = kPieceSize - filled_;
      if (room > left_) room = left_;
      const uint32_t step = size < room ? static_cast<uint32_t>(size) : room;
      for (uint32_t i = 0; i < step; ++i) piece_[filled_ + i] = data[i];
      filled_ += step;
      left_ -= step;
      data += step;
      size -= step;
      if (filled_ == kPieceSize || left_ == 0) {
        const CarriedResult result = handOn(left_ == 0);
        if (result != CarriedResult::kDone) return result;
      }
    }
    return CarriedResult::kDone;
  }

  bool complete() const { return current_ == count_; }

 private:
  CarriedResult startFile(uint32_t n) {
    current_ = n;
    record_ = recordAt(index_, n);
    left_ = record_.size;
    filled_ = 0;
    position_ = 0;
    filterState_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
    checksum_ = Checksum(record_.size);
    if (!output_.begin(output_.context, n)) return CarriedResult::kOutputFailed;
    // (an empty file is whole at once)
    return record_.size == 0 ? handOn(true) : CarriedResult::kDone;
  }

  // Hands on the piece: all of it at the file's end, otherwise what the
  // filter is done with.
  CarriedResult handOn(bool last) {
    uint32_t ready = filled_;
    if (record_.flags & kCarriedX86) {
      const uint8_t* end = z7_BranchConvSt_X86_Dec(piece_, filled_, position_, &filterState_);
      if (!last) ready = static_cast<uint32_t>(end - piece_);
    }
    checksum_.add(piece_, ready);
    if (ready > 0 && !output_.write(output_.context, piece_, ready)) return CarriedResult::kOutputFailed;
    position_ += ready;
    for (uint32_t i = ready; i < filled_; ++i) piece_[i - ready] = piece_[i];
    filled_ -= ready;
    if (!last) return CarriedResult::kDone;
    if (checksum_.value() != record_.checksum) return CarriedResult::kDamaged;
    if (!output_.end(output_.context, current_)) return CarriedResult::kOutputFailed;
    return current_ + 1 < count_ ? startFile(current_ + 1) : (current_ = count_, CarriedResult::kDone);
  }

  const uint8_t* index_;
  uint32_t count_;
  uint8_t* piece_;
  const CarriedOutput& output_;
  uint32_t current_ = 0;
  Record record_{};
  uint32_t left_ = 0;      // of the current file, not yet in the piece
  uint32_t filled_ = 0;    // bytes in the piece
  uint32_t position_ = 0;  // of the piece's start in the file
  uint32_t filterState_ = 0;
  Checksum checksum_;
};

}  // namespace

static_assert(kFilterLookAhead < kPieceSize, "the filter's look-ahead fits a piece");

CarriedResult decodeCarried(const uint8_t* index, uint32_t indexSize, uint32_t files,
                            const uint8_t* stream, uint32_t streamSize, const CarriedMemory& memory,
                            const CarriedOutput& output) {
  if (indexSize < kCarriedHeaderSize || index[0] != kCarriedFormatVersion || index[2] != 0 ||
      index[3] != 0 || carriedWord(index + 4) != files ||
      (indexSize - kCarriedHeaderSize) / kCarriedRecordSize < files ||
      indexSize != kCarriedHeaderSize + files * kCarriedRecordSize) {
    return CarriedResult::kDamaged;
  }
  const uint8_t dictionaryByte = index[1];
  if (dictionaryByte > 40) return CarriedResult::kDamaged;
  uint64_t total = 0;
  for (uint32_t n = 0; n < files; ++n) {
    const Record record = recordAt(index, n);
    if (record.flags & ~kCarriedX86) return CarriedResult::kDamaged;
    total += record.size;
  }
  // The dictionary never needs to be larger than everything the stream
  // holds: no match reaches before its start.
  // (LZMA2's dictionary byte: 2 or 3 times a power of two, 40 for 4 GiB - 1)
  const uint64_t dictionary =
      dictionaryByte == 40 ? 0xFFFFFFFFull : uint64_t(2 | (dictionaryByte & 1)) << (dictionaryByte / 2 + 11);
  const uint64_t ring = total < dictionary ? (total > 0 ? total : 1) : dictionary;
  if (ring > 0x7FFFFFFFull) return CarriedResult::kNoMemory;

  Checksum::makeTables();
  const Heap heap = {{&heapAllocate, &heapRelease}, &memory};
  CLzma2Dec decoder;
  Lzma2Dec_Construct(&decoder);
  uint8_t* dic = static_cast<uint8_t*>(memory.allocate(static_cast<size_t>(ring)));
  uint8_t* piece = static_cast<uint8_t*>(memory.allocate(kPieceSize));
  CarriedResult result = CarriedResult::kNoMemory;
  if (dic != nullptr && piece != nullptr &&
      Lzma2Dec_AllocateProbs(&decoder, dictionaryByte, &heap.sdk) == SZ_OK) {
    decoder.decoder.dic = dic;
    decoder.decoder.dicBufSize = static_cast<SizeT>(ring);
    Lzma2Dec_Init(&decoder);
    Files out(index, files, piece, output);
    result = out.start();
    uint64_t produced = 0;
    uint32_t consumed = 0;
    while (result == CarriedResult::kDone && produced < total) {
      if (decoder.decoder.dicPos == decoder.decoder.dicBufSize) decoder.decoder.dicPos = 0;
      const SizeT begin = decoder.decoder.dicPos;
      SizeT limit = decoder.decoder.dicBufSize;
      if (limit - begin > total - produced) limit = begin + static_cast<SizeT>(total - produced);
      SizeT input = streamSize - consumed;
      ELzmaStatus status;
      const SRes decoded = Lzma2Dec_DecodeToDic(&decoder, limit, stream + consumed, &input,
                                                LZMA_FINISH_ANY, &status);
      consumed += static_cast<uint32_t>(input);
      const SizeT made = decoder.decoder.dicPos - begin;
      // No progress: the stream ended (or stopped) before all of the files.
      if (decoded != SZ_OK || made == 0) {
        result = CarriedResult::kDamaged;
        break;
      }
      produced += made;
      result = out.take(dic + begin, made);
    }
    if (result == CarriedResult::kDone) {
      // The stream must end right after the last file: its end mark, and
      // nothing after it.
      SizeT input = streamSize - consumed;
      ELzmaStatus status;
      const SRes ended = Lzma2Dec_DecodeToDic(&decoder, decoder.decoder.dicPos, stream + consumed,
                                              &input, LZMA_FINISH_END, &status);
      if (ended != SZ_OK || status != LZMA_STATUS_FINISHED_WITH_MARK ||
          consumed + input != streamSize || !out.complete()) {
        result = CarriedResult::kDamaged;
      }
    }
  }
  Lzma2Dec_FreeProbs(&decoder, &heap.sdk);
  memory.release(piece);
  memory.release(dic);
  return result;
}
