// Compressing the files of a pack: one file's compression job, and the
// worker threads that take such jobs in order, each with its own encoder.
#pragma once

#include "pack/lzma_codec.h"
#include "pack/work_buffer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Room the encoder gets beyond a file's length: the properties block and
// the stream's worst-case growth for small inputs.
constexpr std::size_t kEncodeSlack = 1029;

// One file's compression: its content, and what the encoder made of it.
struct Compression {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t checksum = 0;
  int code = 0;  // the encoder's result, 0 for success
  // The encoder's output limit: the capacity the one work buffer of a
  // single-thread run has at this file (1 MiB at first, then the largest
  // file so far plus the slack), so that every thread count makes the same
  // choice between compressed and stored.
  std::size_t limit = 0;
  const std::uint8_t* stored = nullptr;  // 5 properties bytes and the stream
  std::size_t storedSize = 0;
  std::unique_ptr<std::uint8_t[]> owned;  // a worker's copy of the output
  bool done = false;
};

// Checksums the job's data and compresses it into buffer, which grows to
// at least the file's length plus the slack; on the calling thread. A
// buffer that cannot grow gives kLzmaOutOfMemory.
void compressIn(Compression& job, LzmaEncoder& encoder, WorkBuffer& buffer);

// Worker threads, each with its own encoder and buffer, taking jobs in the
// order they are submitted. Destroying the pool stops the workers after
// their current job and waits for them.
class Compressors {
 public:
  explicit Compressors(unsigned count);
  ~Compressors();
  Compressors(const Compressors&) = delete;
  Compressors& operator=(const Compressors&) = delete;

  // The job is borrowed until wait() has returned for it.
  void submit(Compression* job);
  void wait(Compression* job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Compression*> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};
