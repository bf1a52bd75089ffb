// POSIX only: the lock's semaphore as a POSIX unnamed semaphore.
#include "frontend/semaphore.h"

#include <cerrno>
#include <sched.h>
#include <semaphore.h>

SemaphoreHandle createSemaphore() {
  sem_t* s = new sem_t;
  // The second argument, 0, shares the semaphore among this process's threads only.
  if (sem_init(s, 0, 0) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

void waitSemaphore(SemaphoreHandle semaphore) {
  // A signal can end sem_wait with EINTR before the count was lowered; returning then would let
  // LightMutex::lock go on without a release.
  while (sem_wait(static_cast<sem_t*>(semaphore)) != 0 && errno == EINTR) {
  }
}

void releaseSemaphore(SemaphoreHandle semaphore) { sem_post(static_cast<sem_t*>(semaphore)); }

void closeSemaphore(SemaphoreHandle semaphore) {
  sem_t* s = static_cast<sem_t*>(semaphore);
  sem_destroy(s);
  delete s;
}

void yieldThread() { sched_yield(); }
