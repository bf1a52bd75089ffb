#include "common/platform/machine.h"

#include "common/platform/win32/windows_api.h"

#include <gtest/gtest.h>

namespace {

// The processors the process may run on (its affinity mask), not those the
// machine has.
TEST(Machine, ProcessorCountIsTheAffinity) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const DWORD_PTR lowest = process & (~process + 1);
  if (!SetProcessAffinityMask(GetCurrentProcess(), lowest)) {
    GTEST_SKIP() << "the affinity cannot be set here, error " << GetLastError();
  }
  EXPECT_EQ(Machine::processorCount(), 1u);
  SetProcessAffinityMask(GetCurrentProcess(), process);
  EXPECT_GE(Machine::processorCount(), 1u);
}

}  // namespace
