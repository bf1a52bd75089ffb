// Win32 only: the lock's semaphore as a kernel semaphore.
#include "frontend/semaphore.h"

#include "common/platform/win32/windows_api.h"

// Wraps a kernel semaphore that starts at 0 and holds at most 1: a first wait blocks until a
// release, and releases do not pile up beyond one.
SemaphoreHandle createSemaphore() { return CreateSemaphoreW(nullptr, 0, 1, nullptr); }

void waitSemaphore(SemaphoreHandle semaphore) { WaitForSingleObject(semaphore, INFINITE); }

void releaseSemaphore(SemaphoreHandle semaphore) { ReleaseSemaphore(semaphore, 1, nullptr); }

void closeSemaphore(SemaphoreHandle semaphore) { CloseHandle(semaphore); }

void yieldThread() { SwitchToThread(); }
