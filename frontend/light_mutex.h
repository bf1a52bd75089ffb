// A lock that costs one atomic increment and decrement while uncontended:
// a counter of the threads that hold or want the lock, and a semaphore made
// the first time two threads meet at it. Not recursive.
#pragma once

#include "frontend/semaphore.h"

#include <atomic>
#include <cstdint>

class LightMutex {
 public:
  using SemaphoreCreator = SemaphoreHandle (*)();

  // The program's lock uses the platform's semaphore. A test may pass a
  // creator that fails, to run the lock on its fallback.
  explicit LightMutex(SemaphoreCreator create = createSemaphore) : create_(create) {}
  ~LightMutex();
  LightMutex(const LightMutex&) = delete;
  LightMutex& operator=(const LightMutex&) = delete;

  void lock();
  void unlock();

 private:
  // The semaphore, made and installed by compare-and-exchange on first use;
  // a thread that loses the race closes its own and uses the winner's.
  // When none can be made, a mark that no semaphore exists is installed in
  // the same way, so every thread settles on one way of waking the next.
  SemaphoreHandle semaphore();
  void wait(SemaphoreHandle semaphore);
  void release(SemaphoreHandle semaphore);

  SemaphoreCreator create_;
  std::atomic<std::int32_t> count_{0};
  std::atomic<SemaphoreHandle> semaphore_{nullptr};
  // Without a semaphore: the releases that no waiter has taken yet. A waiter
  // yields its time slice until it can take one, so the lock still excludes,
  // only at the cost of spinning.
  std::atomic<std::int32_t> handoffs_{0};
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
