// Compressing the files of a pack: one file's compression job, and the
// worker threads that take such jobs in order, each with its own encoder.
#pragma once

#include "common/platform/thread.h"
#include "pack/lzma_codec.h"
#include "pack/work_buffer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Room the encoder gets beyond a file's length: the properties block and
// the stream's worst-case growth for small inputs.
constexpr std::size_t kEncodeSlack = 1029;

// The encoder's output limit for the first files of a run: a file whose
// stream does not fit its length plus the slack is still stored compressed
// when the stream fits this.
constexpr std::size_t kFirstOutputLimit = 1u << 20;

// The output limit of the next file of a run, given the limit before it
// (kFirstOutputLimit at the first file): it grows with the largest file so
// far, as one buffer shared by the run's files would, and only with the
// run's own files, so that a pack depends on its tree alone.
inline std::size_t nextOutputLimit(std::size_t limit, std::uint32_t fileSize) {
  const std::size_t needed = std::size_t(fileSize) + kEncodeSlack;
  return limit > needed ? limit : needed;
}

// One file's compression: its content, and what the encoder made of it.
struct Compression {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t checksum = 0;
  int code = 0;  // the encoder's result, 0 for success
  // The encoder's output limit (nextOutputLimit), the same for every thread
  // count, so that every count makes the same choice between compressed
  // and stored.
  std::size_t limit = 0;
  const std::uint8_t* stored = nullptr;  // 5 properties bytes and the stream
  std::size_t storedSize = 0;
  std::unique_ptr<std::uint8_t[]> owned;  // a worker's copy of the output
  bool store = false;  // stored as it is without trying the encoder
  bool done = false;
};

// Checksums the job's data and compresses it into buffer, which grows to
// the job's limit; on the calling thread. A buffer that cannot grow gives
// kLzmaOutOfMemory; a job to store gives kLzmaOutputFull, untried.
void compressIn(Compression& job, LzmaEncoder& encoder, WorkBuffer& buffer);

// Worker threads, each with its own encoder and buffer, taking jobs in the
// order they are submitted. Destroying the pool stops the workers after
// their current job and waits for them.
class Compressors {
 public:
  // Starts count workers. Raises Thread::start_error when one of them
  // cannot be started, and std::bad_alloc; either way the workers already
  // started have been stopped and waited for first.
  explicit Compressors(unsigned count);
  ~Compressors();
  Compressors(const Compressors&) = delete;
  Compressors& operator=(const Compressors&) = delete;

  // The job is borrowed until wait() has returned for it. Raises
  // std::bad_alloc when the queue cannot take it.
  void submit(Compression* job);
  void wait(Compression* job);

 private:
  static void workerBody(void* self);
  void run();
  // Tells the workers to stop and waits for them.
  void stop();

  Mutex mutex_;
  Condition wake_;      // a job was queued, or the pool stops
  Condition finished_;  // a job is done
  std::deque<Compression*> queue_;
  bool stop_ = false;
  // Last, so that the workers have ended before anything they use goes.
  std::vector<std::unique_ptr<Thread>> threads_;
};
