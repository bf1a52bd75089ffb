// Threads, a lock and a condition for the few places that work in parallel.
// The programs may be built with a C++ library that has no std::thread or
// std::mutex (a Win32 thread model), so these sit on the platform's own
// calls. None of them can be copied or moved.
#pragma once

#include "common/exception.h"
#include "platform_types.h"

#include <memory>

// One thread, started by the constructor and joined by the destructor.
// Every thread of the programs and tools is started through this header
// (Thread, or DetachedThread below).
class Thread {
 public:
  struct start_error : zet::exception {};
  using Body = void (*)(void* argument);

  // Runs body(argument) on a new thread. Raises start_error when the
  // platform refuses the thread.
  Thread(Body body, void* argument);
  // Waits for the thread to end.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A thread that nobody waits for, and the platform's record of it (its
// handle and identifier). Destroying the record neither waits for the
// thread nor stops it, so the body must own what it uses.
class DetachedThread {
 public:
  // Runs body(argument) on a new thread. Raises Thread::start_error when the
  // platform refuses the thread (body has then not run and will not).
  DetachedThread(Thread::Body body, void* argument);
  ~DetachedThread();
  DetachedThread(const DetachedThread&) = delete;
  DetachedThread& operator=(const DetachedThread&) = delete;

 private:
  // Held here rather than behind a pointer: the setup dialog, which is
  // built for size, starts its installation thread this way.
  NativeThread thread_;
  unsigned long id_ = 0;  // the platform's thread identifier
};

// A lock that is not re-entrant.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

  class Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Holds a Mutex for the life of the object.
class MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// A condition variable used with one Mutex.
class Condition {
 public:
  Condition();
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Releases the locked mutex, waits for a signal (or a spurious wake-up)
  // and locks it again.
  void wait(Mutex& locked);
  void signalAll();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
