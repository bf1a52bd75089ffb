#include "common/platform/thread.h"

#include <gtest/gtest.h>

namespace {

struct Shared {
  Mutex mutex;
  Condition changed;
  bool ran = false;
};

// The record goes at once; the thread still runs, and nothing waits for it
// but the test.
TEST(DetachedThread, RunsAfterItsRecordIsGone) {
  Shared shared;
  {
    DetachedThread thread(
        [](void* argument) {
          auto& s = *static_cast<Shared*>(argument);
          MutexLock lock(s.mutex);
          s.ran = true;
          s.changed.signalAll();
        },
        &shared);
  }
  MutexLock lock(shared.mutex);
  while (!shared.ran) shared.changed.wait(shared.mutex);
  EXPECT_TRUE(shared.ran);
}

}  // namespace
