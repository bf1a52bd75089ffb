#include "pack/compressors.h"

#include "pack/checksum.h"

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
  if (job.store) {
    job.code = kLzmaOutputFull;
    return;
  }
  compressInto(job, encoder, buffer, job.limit);
}

Compressors::Compressors(unsigned count) {
  try {
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      threads_.push_back(std::make_unique<Thread>(&Compressors::workerBody, this));
    }
  } catch (...) {
    // The destructor does not run for a constructor that raises: without
    // this the started workers would wait for jobs for ever.
    stop();
    throw;
  }
}

Compressors::~Compressors() { stop(); }

void Compressors::stop() {
  {
    MutexLock lock(mutex_);
    stop_ = true;
  }
  wake_.signalAll();
  threads_.clear();  // joins
}

void Compressors::submit(Compression* job) {
  {
    MutexLock lock(mutex_);
    queue_.push_back(job);
  }
  wake_.signalAll();
}

void Compressors::wait(Compression* job) {
  MutexLock lock(mutex_);
  while (!job->done) finished_.wait(mutex_);
}

void Compressors::workerBody(void* self) { static_cast<Compressors*>(self)->run(); }

void Compressors::run() {
  // Nothing here raises: the buffer and the output's copy are allocated
  // without exceptions, and their failure is the job's result.
  LzmaEncoder encoder;
  WorkBuffer buffer;
  for (;;) {
    Compression* job = nullptr;
    {
      MutexLock lock(mutex_);
      while (!stop_ && queue_.empty()) wake_.wait(mutex_);
      if (stop_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    job->checksum = packChecksum(job->data, job->size);
    if (job->store) {
      job->code = kLzmaOutputFull;
      MutexLock lock(mutex_);
      job->done = true;
      finished_.signalAll();
      continue;
    }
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
      MutexLock lock(mutex_);
      job->done = true;
    }
    finished_.signalAll();
  }
}
