// What the packer needs to know of the machine it runs on.
#pragma once

#include <cstdint>

namespace Machine {

// The number of processors the process may use; at least 1.
unsigned processorCount();
// The physical memory in bytes; 0 when it cannot be learned.
std::uint64_t physicalMemory();

}  // namespace Machine
