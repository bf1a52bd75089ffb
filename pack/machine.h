// What the packer needs to know of the machine and its files.
#pragma once

#include <cstdint>

namespace Machine {

// The number of processors the process may use; at least 1.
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
