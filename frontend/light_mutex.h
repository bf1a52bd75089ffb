// A lock that costs one atomic increment and decrement while uncontended:
// a counter of the threads that hold or want the lock, and a semaphore made
// the first time two threads meet at it. Not recursive.
#pragma once

#include "frontend/semaphore.h"

#include <atomic>
#include <cstdint>

class LightMutex {
 public:
  LightMutex() = default;
  ~LightMutex();
  LightMutex(const LightMutex&) = delete;
  LightMutex& operator=(const LightMutex&) = delete;

  void lock();
  void unlock();

 private:
  // The semaphore, made and installed by compare-and-exchange on first use;
  // a thread that loses the race closes its own and uses the winner's.
  SemaphoreHandle semaphore();

  std::atomic<std::int32_t> count_{0};
  std::atomic<SemaphoreHandle> semaphore_{nullptr};
};

// Holds the lock for one scope; released also when an exception leaves it.
class LightMutexGuard {
 public:
  explicit LightMutexGuard(LightMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~LightMutexGuard() { mutex_.unlock(); }
  LightMutexGuard(const LightMutexGuard&) = delete;
  LightMutexGuard& operator=(const LightMutexGuard&) = delete;

 private:
  LightMutex& mutex_;
};
