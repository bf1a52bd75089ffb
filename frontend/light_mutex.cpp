#include "frontend/light_mutex.h"

namespace {

// Installed in place of a semaphore that could not be made; never handed to
// the platform.
char noSemaphoreMark;
SemaphoreHandle const kNoSemaphore = &noSemaphoreMark;

}  // namespace

LightMutex::~LightMutex() {
  SemaphoreHandle s = semaphore_.load();
  if (s != nullptr && s != kNoSemaphore) closeSemaphore(s);
}

SemaphoreHandle LightMutex::semaphore() {
  SemaphoreHandle current = semaphore_.load();
  if (current != nullptr) return current;
  SemaphoreHandle made = create_();
  if (made == nullptr) made = kNoSemaphore;
  SemaphoreHandle expected = nullptr;
  if (semaphore_.compare_exchange_strong(expected, made)) return made;
  // Another thread installed one first (or the mark): use that.
  if (made != kNoSemaphore) closeSemaphore(made);
  return expected;
}

void LightMutex::wait(SemaphoreHandle semaphore) {
  if (semaphore != kNoSemaphore) {
    waitSemaphore(semaphore);
    return;
  }
  for (;;) {
    std::int32_t available = handoffs_.load();
    if (available > 0 && handoffs_.compare_exchange_weak(available, available - 1)) return;
    yieldThread();
  }
}

void LightMutex::release(SemaphoreHandle semaphore) {
  if (semaphore != kNoSemaphore) {
    releaseSemaphore(semaphore);
    return;
  }
  handoffs_.fetch_add(1);
}

void LightMutex::lock() {
  if (count_.fetch_add(1) + 1 > 1) wait(semaphore());
}

void LightMutex::unlock() {
  if (count_.fetch_sub(1) > 1) release(semaphore());
}
