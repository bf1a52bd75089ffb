// A countdown over the operations a test may fail on purpose: the file and
// folder operations of the platform's fault-injection seam and, in a test
// binary that links fault_allocation, every allocation through operator
// new. Armed with n, it counts them from then on and makes the nth fail
// (the nth only: what comes after it succeeds again), so that a loop over
// n = 1, 2, ... fails each point of a run in turn until a run completes
// without reaching n. Any thread may count at once.
#pragma once

#include <cstdio>

namespace FaultCountdown {

enum Kinds : unsigned {
  kFiles = 1,        // file creation, file write, folder creation, file deletion
  kAllocations = 2,  // operator new (only where fault_allocation is linked)
};

// Counts the operations of those kinds from now on; the nth (1 = the
// first) fails.
void arm(unsigned long nth, unsigned kinds);
// Stops counting. Returns how many operations were counted since arm.
unsigned long disarm();
// True when the nth operation was reached (and failed) since arm.
bool fired();

// For the replaced operator new: true when this allocation is to fail.
bool allocationFails();

// Prints a loop's figure on stdout, for scripts/test's log.
void report(const char* loop, unsigned kinds, unsigned long points, unsigned long absorbed);

}  // namespace FaultCountdown
