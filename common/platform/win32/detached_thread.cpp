// Win32 only: a thread that nobody waits for (kernel32 threads). Apart from
// thread.cpp, so that a program that starts only such a thread (the setup
// dialog) imports none of the locks' calls.
#include "common/platform/thread.h"

#include "common/platform/win32/windows_api.h"

namespace {

// What a detached thread runs, owned by that thread once it has started.
struct DetachedStart {
  Thread::Body body;
  void* argument;
};

DWORD WINAPI runDetached(void* start) {
  const DetachedStart copy = *static_cast<DetachedStart*>(start);
  delete static_cast<DetachedStart*>(start);
  copy.body(copy.argument);
  return 0;
}

}  // namespace

static_assert(sizeof(DWORD) == sizeof(unsigned long), "a thread identifier fits");

DetachedThread::DetachedThread(Thread::Body body, void* argument) {
  auto* start = new DetachedStart{body, argument};  // the thread's once it runs
  DWORD id = 0;
  thread_ = CreateThread(nullptr, 0, &runDetached, start, 0, &id);
  if (thread_ == nullptr) {
    delete start;
    ZET_RAISE(Thread::start_error, "DetachedThread::DetachedThread",
              "platform\\win32\\detached_thread");
  }
  id_ = id;
}

// Closing the handle neither waits for the thread nor stops it.
DetachedThread::~DetachedThread() { CloseHandle(thread_); }
