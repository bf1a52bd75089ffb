// The light lock under two threads that contend for it all the time, on
// the platform's semaphore and on the fallback without one.
#include "frontend/install_job.h"
#include "frontend/light_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// A creator that can never make the semaphore, as when the system is out
// of handles; it counts its calls so a test can see the fallback was taken.
std::atomic<int> failedCreates{0};
SemaphoreHandle failToCreate() {
  ++failedCreates;
  return nullptr;
}

// Every contended case runs twice: on the platform's semaphore and on the
// fallback taken when none can be made.
class LightMutexTest : public ::testing::TestWithParam<LightMutex::SemaphoreCreator> {
 protected:
  void SetUp() override { failedCreates = 0; }
  void TearDown() override {
    if (GetParam() == &failToCreate) {
      EXPECT_GT(failedCreates.load(), 0) << "never contended";
    }
  }
};

TEST_P(LightMutexTest, TwoContendingThreadsNeverOverlap) {
  LightMutex mutex(GetParam());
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
  // The threads start while the lock is held, so they contend from their
  // first round on, however the system schedules them afterwards.
  mutex.lock();
  std::thread a(work), b(work);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  mutex.unlock();
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, 2L * kRounds);
}

TEST_P(LightMutexTest, ASecondThreadWaitsUntilTheFirstUnlocks) {
  LightMutex mutex(GetParam());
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
  // Uncontended again afterwards, with the semaphore (or the mark) in place.
  LightMutexGuard again(mutex);
}

INSTANTIATE_TEST_SUITE_P(Semaphore, LightMutexTest,
                         ::testing::Values(&createSemaphore, &failToCreate), [](const auto& info) {
                           return std::string(info.param == &failToCreate ? "NoSemaphore"
                                                                          : "Platform");
                         });

TEST(LightMutex, AnExceptionReleasesTheLock) {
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

TEST(LightMutex, JobFieldsSurviveAWriterAndAReader) {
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
