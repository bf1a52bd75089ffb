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
    if (ready > 0 && !output_.write(output_.context, piece_, ready))
      return CarriedResult::kOutputFailed;
    position_ += ready;
    for (uint32_t i = ready; i < filled_; ++i) piece_[i - ready] = piece_[i];
    filled_ -= ready;
    if (!last) return CarriedResult::kDone;
    if (checksum_.value() != record_.checksum) return CarriedResult::kDamaged;
    if (!output_.end(output_.context, current_)) return CarriedResult::kOutputFailed;
    return current_ + 1 < count_ ? startFile(current_ + 1)
                                 : (current_ = count_, CarriedResult::kDone);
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

// One decoding thread (or the caller, alone): its blocks are first,
// first + count, ... of the stream, each decoded whole into its buffer.
struct Worker {
  struct Decoding* shared;
  uint32_t first;
  uint8_t* buffer;
  CLzma2Dec decoder;
  bool tables;
  void* ready;  // given when a block is in the buffer (or failed)
  void* taken;  // given when the buffer may take the next block
  void* thread;
  CarriedResult result;
};

// At most this many decoding threads: more would only hold more blocks.
constexpr uint32_t kMaxWorkers = 8;

struct Decoding {
  const uint8_t* blockRecords;
  uint32_t blocks;
  const uint32_t* offsets;  // of each block's coded bytes in the stream
  const uint8_t* stream;
  const CarriedThreads* threads;
  uint32_t count;  // the workers that decode
  Worker workers[kMaxWorkers];
  volatile bool stop;  // set by the caller, read after a signal
};

uint32_t decodedSizeOf(const Decoding& d, uint32_t block) {
  return carriedWord(d.blockRecords + block * kCarriedBlockRecordSize);
}
uint32_t codedSizeOf(const Decoding& d, uint32_t block) {
  return carriedWord(d.blockRecords + block * kCarriedBlockRecordSize + 4);
}

// The block decoded whole into the worker's buffer: its coded bytes must
// be exactly one LZMA2 stream of its decoded size, ended by the end mark.
CarriedResult decodeBlock(Decoding& d, Worker& w, uint32_t block) {
  const uint32_t size = decodedSizeOf(d, block);
  const uint32_t coded = codedSizeOf(d, block);
  Lzma2Dec_Init(&w.decoder);
  w.decoder.decoder.dic = w.buffer;
  w.decoder.decoder.dicBufSize = size;
  SizeT input = coded;
  ELzmaStatus status;
  const SRes decoded = Lzma2Dec_DecodeToDic(&w.decoder, size, d.stream + d.offsets[block], &input,
                                            LZMA_FINISH_END, &status);
  return decoded == SZ_OK && w.decoder.decoder.dicPos == size && input == coded &&
                 status == LZMA_STATUS_FINISHED_WITH_MARK
             ? CarriedResult::kDone
             : CarriedResult::kDamaged;
}

void runWorker(void* argument) {
  Worker& w = *static_cast<Worker*>(argument);
  Decoding& d = *w.shared;
  for (uint32_t block = w.first; block < d.blocks; block += d.count) {
    if (block != w.first) d.threads->take(w.taken);
    if (d.stop) return;
    w.result = decodeBlock(d, w, block);
    d.threads->give(w.ready);
    if (w.result != CarriedResult::kDone) return;
  }
}

// The blocks on the caller's thread alone, each handed on as it decodes.
CarriedResult decodeAlone(Decoding& d, Files& out) {
  CarriedResult result = CarriedResult::kDone;
  for (uint32_t block = 0; block < d.blocks && result == CarriedResult::kDone; ++block) {
    result = decodeBlock(d, d.workers[0], block);
    if (result == CarriedResult::kDone) result = out.take(d.workers[0].buffer, decodedSizeOf(d, block));
  }
  return result;
}

// The blocks on d.count threads, handed on in order by the caller. False
// when the threads could not all be started (then none runs any more).
bool decodeOnThreads(Decoding& d, Files& out, CarriedResult& result) {
  const CarriedThreads& threads = *d.threads;
  uint32_t started = 0;
  for (; started < d.count; ++started) {
    Worker& w = d.workers[started];
    w.thread = threads.start(&runWorker, &w);
    if (w.thread == nullptr) break;
  }
  result = CarriedResult::kDone;
  if (started == d.count) {
    for (uint32_t block = 0; block < d.blocks && result == CarriedResult::kDone; ++block) {
      Worker& w = d.workers[block % d.count];
      threads.take(w.ready);
      result = w.result;
      if (result == CarriedResult::kDone) result = out.take(w.buffer, decodedSizeOf(d, block));
      threads.give(w.taken);
    }
  }
  d.stop = true;
  for (uint32_t i = 0; i < started; ++i) threads.give(d.workers[i].taken);
  for (uint32_t i = 0; i < started; ++i) threads.join(d.workers[i].thread);
  return started == d.count;
}

}  // namespace

static_assert(kFilterLookAhead < kPieceSize, "the filter's look-ahead fits a piece");

CarriedResult decodeCarried(const uint8_t* index, uint32_t indexSize, uint32_t files,
                            const uint8_t* stream, uint32_t streamSize, const CarriedMemory& memory,
                            const CarriedThreads* threads, const CarriedOutput& output) {
  if (indexSize < kCarriedHeaderSize || index[0] != kCarriedFormatVersion || index[2] != 0 ||
      index[3] != 0 || carriedWord(index + 4) != files) {
    return CarriedResult::kDamaged;
  }
  const uint32_t blocks = carriedWord(index + 8);
  if (uint64_t(indexSize) != kCarriedHeaderSize + uint64_t(files) * kCarriedRecordSize +
                                 uint64_t(blocks) * kCarriedBlockRecordSize) {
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
  // The blocks hold the files' bytes exactly, and the stream the blocks.
  const uint8_t* blockRecords = index + kCarriedHeaderSize + files * kCarriedRecordSize;
  uint64_t decoded = 0, coded = 0;
  uint32_t largest = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t size = carriedWord(blockRecords + b * kCarriedBlockRecordSize);
    const uint32_t codedSize = carriedWord(blockRecords + b * kCarriedBlockRecordSize + 4);
    if (size == 0 || size > kCarriedMaxBlock || codedSize == 0) return CarriedResult::kDamaged;
    if (size > largest) largest = size;
    decoded += size;
    coded += codedSize;
  }
  if (decoded != total || coded != streamSize) return CarriedResult::kDamaged;

  Checksum::makeTables();
  Decoding d = {};
  d.blockRecords = blockRecords;
  d.blocks = blocks;
  d.stream = stream;
  d.threads = threads;
  const Heap heap = {{&heapAllocate, &heapRelease}, &memory};
  uint32_t* offsets =
      static_cast<uint32_t*>(memory.allocate(sizeof(uint32_t) * (blocks > 0 ? blocks : 1)));
  uint8_t* piece = static_cast<uint8_t*>(memory.allocate(kPieceSize));
  // The workers that have a buffer and decoder tables: the first one is
  // needed, more only when there are threads (and blocks) for them.
  uint32_t wanted = threads != nullptr && threads->count > 1 ? threads->count : 1;
  if (wanted > kMaxWorkers) wanted = kMaxWorkers;
  if (wanted > blocks) wanted = blocks > 0 ? blocks : 1;
  uint32_t ready = 0;
  for (; offsets != nullptr && ready < wanted; ++ready) {
    Worker& w = d.workers[ready];
    w.shared = &d;
    w.first = ready;
    Lzma2Dec_Construct(&w.decoder);
    w.buffer = static_cast<uint8_t*>(memory.allocate(largest > 0 ? largest : 1));
    if (w.buffer == nullptr) break;
    w.tables = Lzma2Dec_AllocateProbs(&w.decoder, dictionaryByte, &heap.sdk) == SZ_OK;
    if (!w.tables) break;
    if (wanted > 1) {
      w.ready = threads->newSignal();
      w.taken = threads->newSignal();
      if (w.ready == nullptr || w.taken == nullptr) break;
    }
  }
  CarriedResult result = CarriedResult::kNoMemory;
  if (ready > 0 && piece != nullptr) {
    uint32_t at = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
      offsets[b] = at;
      at += carriedWord(blockRecords + b * kCarriedBlockRecordSize + 4);
    }
    d.offsets = offsets;
    Files out(index, files, piece, output);
    result = out.start();
    if (result == CarriedResult::kDone) {
      d.count = ready;
      if (ready < 2 || !decodeOnThreads(d, out, result)) {
        // One worker, or threads that could not be had: the caller decodes.
        d.count = 1;
        d.stop = false;
        result = decodeAlone(d, out);
      }
    }
    if (result == CarriedResult::kDone && !out.complete()) result = CarriedResult::kDamaged;
  }
  for (Worker& w : d.workers) {  // (those never set up are all zero)
    if (w.tables) Lzma2Dec_FreeProbs(&w.decoder, &heap.sdk);
    memory.release(w.buffer);
    if (w.ready != nullptr) threads->dropSignal(w.ready);
    if (w.taken != nullptr) threads->dropSignal(w.taken);
  }
  memory.release(piece);
  memory.release(offsets);
  return result;
}
