// POSIX only: a thread that nobody waits for (pthreads, detached). Apart
// from thread.cpp, as on Win32.
#include "common/platform/thread.h"

#include <pthread.h>

namespace {

// What a detached thread runs, owned by that thread once it has started.
struct DetachedStart {
  Thread::Body body;
  void* argument;
};

void* runDetached(void* start) {
  const DetachedStart copy = *static_cast<DetachedStart*>(start);
  delete static_cast<DetachedStart*>(start);
  copy.body(copy.argument);
  return nullptr;
}

}  // namespace

static_assert(sizeof(pthread_t) == sizeof(NativeThread), "a pthread_t fits");

DetachedThread::DetachedThread(Thread::Body body, void* argument) {
  auto* start = new DetachedStart{body, argument};  // the thread's once it runs
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, &runDetached, start) != 0) {
    delete start;
    ZET_RAISE(Thread::start_error, "DetachedThread::DetachedThread",
              "platform\\posix\\detached_thread");
  }
  thread_ = thread;
  id_ = thread;  // pthreads name a thread by its handle
  pthread_detach(thread);
}

DetachedThread::~DetachedThread() = default;
