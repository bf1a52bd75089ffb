#include "frontend/light_mutex.h"

LightMutex::~LightMutex() {
  if (SemaphoreHandle s = semaphore_.load()) closeSemaphore(s);
}

SemaphoreHandle LightMutex::semaphore() {
  SemaphoreHandle current = semaphore_.load();
  if (current != nullptr) return current;
  SemaphoreHandle made = createSemaphore();
  SemaphoreHandle expected = nullptr;
  if (semaphore_.compare_exchange_strong(expected, made)) return made;
  // Another thread installed one first: use that one.
  if (made != nullptr) closeSemaphore(made);
  return expected;
}

void LightMutex::lock() {
  if (count_.fetch_add(1) + 1 > 1) waitSemaphore(semaphore());
}

void LightMutex::unlock() {
  if (count_.fetch_sub(1) > 1) releaseSemaphore(semaphore());
}
