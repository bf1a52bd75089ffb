// What the machine offers the process: processors and memory, and the
// identity of its files.
#pragma once

#include <cstdint>

namespace Machine {

// The number of processors this process may run on (its affinity, which a
// job object, taskset or a container's CPU set can narrow below the
// machine's count); at least 1.
unsigned processorCount();
// The physical memory in bytes; 0 when it cannot be learned.
std::uint64_t physicalMemory();
// True when both UTF-8 paths name one existing file (however each is
// written); false when either does not exist.
bool sameFile(const char* a, const char* b);
// True when the UTF-8 path names an existing ordinary file (not a folder
// or a device).
bool isRegularFile(const char* path);
// Renames the UTF-8 path from to the path to, replacing a file there; false
// when it cannot (to open elsewhere on Windows, another volume, refused).
bool replaceFile(const char* from, const char* to);

}  // namespace Machine
