/*
 * Numbers the operations of the armed kinds with one shared counter and fails the one whose number
 * equals the target. File operations arrive through a hook that is set between arm and disarm,
 * allocations through allocationFails; both end in count, which also keeps the site of the failure
 * for firedAt.
 */
#include "tests/support/fault_countdown.h"

#include "common/platform/fault_injection.h"

#include <atomic>

namespace {

std::atomic<unsigned> armedKinds{0};
std::atomic<unsigned long> target{0};
std::atomic<unsigned long> counted{0};
std::atomic<bool> reached{false};
std::atomic<int> reachedSite{-1};  // a FaultSite, or -1 for an allocation

bool count(unsigned kind, int site) {
  if ((armedKinds.load(std::memory_order_acquire) & kind) == 0) return false;
  // The atomic step gives concurrent callers different numbers, so just one of them can match:
  // with target 3, the call that finds 2 counted becomes number 3 and fails.
  const unsigned long n = counted.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (n != target.load(std::memory_order_relaxed)) return false;
  reachedSite.store(site, std::memory_order_relaxed);
  reached.store(true, std::memory_order_release);
  return true;
}

bool fileHook(FaultSite site) { return count(FaultCountdown::kFiles, static_cast<int>(site)); }

}  // namespace

namespace FaultCountdown {

void arm(unsigned long nth, unsigned kinds) {
  target.store(nth);
  counted.store(0);
  reached.store(false);
  reachedSite.store(-1);
  FaultInjection::setHook(&fileHook);
  // Stored last, so that a thread that sees the kinds armed also sees the new target and the
  // counter at zero.
  armedKinds.store(kinds, std::memory_order_release);
}

unsigned long disarm() {
  armedKinds.store(0, std::memory_order_release);
  FaultInjection::setHook(nullptr);
  return counted.load();
}

bool fired() { return reached.load(); }

bool firedAt(FaultSite site) {
  return reached.load(std::memory_order_acquire) &&
         reachedSite.load(std::memory_order_relaxed) == static_cast<int>(site);
}

bool allocationFails() { return count(kAllocations, -1); }

void report(const char* loop, unsigned kinds, unsigned long points, unsigned long absorbed) {
  std::printf("fault injection, %s (%s): %lu injection points, %lu of them absorbed\n", loop,
              kinds == kFiles ? "file operations" : "file operations and allocations", points,
              absorbed);
  std::fflush(stdout);
}

}  // namespace FaultCountdown
