// Win32 only: threads, slim reader/writer locks and condition variables.
#include "common/platform/thread.h"

#include "common/platform/win32/windows_api.h"

class Thread::Impl {
 public:
  Body body;
  void* argument;
  HANDLE handle = nullptr;

  // Reads body and argument from the Impl, which stays alive because the destructor waits for this
  // function to return.
  static DWORD WINAPI run(void* self) {
    auto* impl = static_cast<Impl*>(self);
    impl->body(impl->argument);
    return 0;
  }
};

Thread::Thread(Body body, void* argument) : impl_(new Impl{body, argument}) {
  // The new thread may run before handle is assigned, so run must not use that field.
  impl_->handle = CreateThread(nullptr, 0, &Impl::run, impl_.get(), 0, nullptr);
  if (impl_->handle == nullptr) {
    ZET_RAISE(Thread::start_error, "Thread::Thread", "platform\\win32\\thread");
  }
}

// Blocks until the body returns; a thread that destroys its own Thread would wait forever.
Thread::~Thread() {
  WaitForSingleObject(impl_->handle, INFINITE);
  CloseHandle(impl_->handle);
}

class Mutex::Impl {
 public:
  SRWLOCK lock = SRWLOCK_INIT;
};

Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() = default;
// The lock is not recursive: a second lock by its holder deadlocks.
void Mutex::lock() { AcquireSRWLockExclusive(&impl_->lock); }
void Mutex::unlock() { ReleaseSRWLockExclusive(&impl_->lock); }

class Condition::Impl {
 public:
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Condition::Condition() : impl_(new Impl) {}
Condition::~Condition() = default;

// The caller must hold the mutex, which is released during the sleep and held again on return.
// Wake-ups can be spurious, so recheck the condition in a loop.
void Condition::wait(Mutex& locked) {
  SleepConditionVariableSRW(&impl_->condition, &locked.impl().lock, INFINITE, 0);
}

void Condition::signalAll() { WakeAllConditionVariable(&impl_->condition); }
