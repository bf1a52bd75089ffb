// The hook of the fault-injection seam; null unless a test sets it.
#include "common/platform/fault_injection.h"

std::atomic<FaultHook> FaultInjection::hook{nullptr};
