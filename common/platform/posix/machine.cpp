// POSIX only: processor count, memory, file identity and replacement
// (sched_getaffinity, sysconf, stat, rename).
#include "common/platform/machine.h"

#include <cstdio>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Machine {

unsigned processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts just the processors this process may run on: pinned to 4 of 16, it
  // gets 4. The online count serves when the mask cannot be read.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

std::uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Both factors are widened first, as the product can exceed a 32-bit long.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// Device and inode together identify a file, so a link and its target compare equal. A path that
// cannot be read matches nothing.
bool sameFile(const char* a, const char* b) {
  struct stat first {
  }, second{};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool isRegularFile(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

}  // namespace Machine
