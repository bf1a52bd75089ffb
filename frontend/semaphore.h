// A counting semaphore as the platform has it (initial count 0, maximum 1),
// behind an opaque handle so that the lock built on it stays portable, and
// the platform's way of giving up the rest of a time slice.
#pragma once

using SemaphoreHandle = void*;

// A new semaphore with count 0 and maximum 1; null when none can be made.
SemaphoreHandle createSemaphore();
// Waits without a time limit until the count is above 0, then lowers it.
void waitSemaphore(SemaphoreHandle semaphore);
// Raises the count by one.
void releaseSemaphore(SemaphoreHandle semaphore);
void closeSemaphore(SemaphoreHandle semaphore);
// Lets another ready thread run before this one goes on.
void yieldThread();
