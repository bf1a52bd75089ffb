#include "pack/compressors.h"

#include "pack/checksum.h"
#include "pack/packer_impl.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Compresses into the buffer's first `capacity` bytes (the buffer holds at
// least that many).
void compressInto(Compression& job, LzmaEncoder& encoder, WorkBuffer& buffer,
                  std::size_t capacity) {
  if (!buffer.reserve(capacity)) {
    job.code = kLzmaOutOfMemory;
    return;
  }
  job.code = encoder.encode(job.data, job.size, buffer.data(), capacity, job.storedSize);
  job.stored = buffer.data();
}

}  // namespace

void compressIn(Compression& job, LzmaEncoder& encoder, WorkBuffer& buffer) {
  job.checksum = packChecksum(job.data, job.size);
  const std::size_t needed = std::size_t(job.size) + kEncodeSlack;
  compressInto(job, encoder, buffer, std::max(needed, buffer.capacity()));
}

Compressors::Compressors(unsigned count) {
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
}

Compressors::~Compressors() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Compressors::submit(Compression* job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
  }
  wake_.notify_one();
}

void Compressors::wait(Compression* job) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [job] { return job->done; });
}

void Compressors::run() {
  LzmaEncoder encoder;
  WorkBuffer buffer(Packer::Impl::kInitialWorkBuffer);
  for (;;) {
    Compression* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    job->checksum = packChecksum(job->data, job->size);
    // Output never depends on the room given, only whether it fits: so try
    // the file's length plus the slack first, and the full limit (which can
    // be the largest file so far) only for the rare file that grows more.
    // Each worker's buffer then follows its own files.
    const std::size_t first = std::min(job->limit, std::size_t(job->size) + kEncodeSlack);
    compressInto(*job, encoder, buffer, first);
    if (job->code == kLzmaOutputFull && job->limit > first) {
      compressInto(*job, encoder, buffer, job->limit);
    }
    if (job->code == 0) {
      job->owned.reset(new (std::nothrow) std::uint8_t[job->storedSize]);
      if (job->owned) {
        std::memcpy(job->owned.get(), buffer.data(), job->storedSize);
        job->stored = job->owned.get();
      } else {
        job->code = kLzmaOutOfMemory;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->done = true;
    }
    finished_.notify_all();
  }
}
