// The light lock under two threads that contend for it all the time.
#include "frontend/install_job.h"
#include "frontend/light_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(LightMutexTest, TwoContendingThreadsNeverOverlap) {
  LightMutex mutex;
  long counter = 0;  // deliberately not atomic: only the lock protects it
  int inside = 0;
  bool overlapped = false;
  constexpr int kRounds = 200000;
  auto work = [&] {
    for (int i = 0; i < kRounds; ++i) {
      LightMutexGuard guard(mutex);
      if (++inside != 1) overlapped = true;
      ++counter;
      --inside;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, 2L * kRounds);
}

TEST(LightMutexTest, ASecondThreadWaitsOnTheSemaphoreUntilTheFirstUnlocks) {
  LightMutex mutex;
  std::atomic<bool> taken{false};
  mutex.lock();
  std::thread other([&] {
    LightMutexGuard guard(mutex);
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken.load());
  mutex.unlock();
  other.join();
  EXPECT_TRUE(taken.load());
  // Uncontended again afterwards, with the semaphore left in place.
  LightMutexGuard again(mutex);
}

TEST(LightMutexTest, AnExceptionReleasesTheLock) {
  LightMutex mutex;
  try {
    LightMutexGuard guard(mutex);
    throw 1;
  } catch (int) {
  }
  bool taken = false;
  std::thread other([&] {
    LightMutexGuard guard(mutex);
    taken = true;
  });
  other.join();
  EXPECT_TRUE(taken);
}

TEST(LightMutexTest, JobFieldsSurviveAWriterAndAReader) {
  InstallJob job;
  std::thread writer([&] {
    for (int i = 0; i <= 100000; ++i) {
      job.setProgress(i);
      job.setStatus(i % 2);
    }
  });
  int last = 0;
  bool backwards = false;
  while (last < 100000) {
    const int now = job.getProgress();
    if (now < last) backwards = true;
    last = now;
  }
  writer.join();
  EXPECT_FALSE(backwards);
  EXPECT_EQ(job.getStatus(), 0);
}

}  // namespace
