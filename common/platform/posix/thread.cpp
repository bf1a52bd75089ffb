// POSIX only: threads, mutexes and condition variables of pthreads.
#include "common/platform/thread.h"

#include <pthread.h>

// Runs a body on a pthread and wraps the pthread lock and condition, each behind a heap-allocated
// Impl whose address stays fixed. The new thread reads its body and argument from that Impl, so
// the destructor joins before the memory is released. A condition's wait reaches into the Mutex
// for the native lock.
class Thread::Impl {
 public:
  Body body;
  void* argument;
  pthread_t thread{};

  static void* run(void* self) {
    auto* impl = static_cast<Impl*>(self);
    impl->body(impl->argument);
    return nullptr;
  }
};

Thread::Thread(Body body, void* argument) : impl_(new Impl{body, argument}) {
  // When this raises, the destructor does not run, so no join is tried on a thread that never
  // started; impl_ still frees its memory.
  if (pthread_create(&impl_->thread, nullptr, &Impl::run, impl_.get()) != 0)
    ZET_RAISE(Thread::start_error, "Thread::Thread", "platform\\posix\\thread");
}

Thread::~Thread() { pthread_join(impl_->thread, nullptr); }

class Mutex::Impl {
 public:
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};

Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() { pthread_mutex_destroy(&impl_->mutex); }
void Mutex::lock() { pthread_mutex_lock(&impl_->mutex); }
void Mutex::unlock() { pthread_mutex_unlock(&impl_->mutex); }

class Condition::Impl {
 public:
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
};

Condition::Condition() : impl_(new Impl) {}
Condition::~Condition() { pthread_cond_destroy(&impl_->condition); }
// The caller must hold the mutex, and should test its condition again after each return.
void Condition::wait(Mutex& locked) { pthread_cond_wait(&impl_->condition, &locked.impl().mutex); }
void Condition::signalAll() { pthread_cond_broadcast(&impl_->condition); }
