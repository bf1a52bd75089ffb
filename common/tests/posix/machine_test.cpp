#include "common/platform/machine.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

namespace {

// Narrows the calling thread (which the count is read from) to its first
// `count` allowed processors and puts the old set back at the end.
class Affinity {
 public:
  Affinity() { ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
  ~Affinity() {
    if (ok_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  bool narrowTo(int count) {
    if (!ok_ || CPU_COUNT(&saved_) < count) return false;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &narrow);
        ++taken;
      }
    }
    return sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }

 private:
  cpu_set_t saved_;
  bool ok_ = false;
};

// The processors the process may run on, not those the machine has: a
// build run under taskset or in a container with a CPU set must not start
// a thread per processor it cannot use.
TEST(Machine, ProcessorCountIsTheAffinity) {
  for (int count : {1, 2}) {
    Affinity affinity;
    if (!affinity.narrowTo(count)) {
      if (count == 1) FAIL() << "cannot set the thread's affinity";
      continue;  // a machine with one processor
    }
    EXPECT_EQ(Machine::processorCount(), static_cast<unsigned>(count));
  }
  EXPECT_GE(Machine::processorCount(), 1u);
  EXPECT_LE(Machine::processorCount(), static_cast<unsigned>(sysconf(_SC_NPROCESSORS_CONF)));
}

}  // namespace
