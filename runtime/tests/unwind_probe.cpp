// A program built in the shipped programs' tree, with their settings
// (link-time optimisation, the runtime pieces, their link options), that
// raises errors through frames holding only a cleanup and catches them, as
// the shipped programs do. Under link-time optimisation GCC gives such a
// frame the C personality routine, which the shipped programs' link points
// at the C++ one (cmake/ZetProgram.cmake); this shows that the errors still
// reach their catch sites and that the cleanups run. The exit code is 0,
// or has a bit set for each case that went wrong.
#include "common/exception.h"
#include "common/platform/win32/windows_api.h"

#include <cstddef>
#include <exception>
#include <new>
#include <vector>

namespace {

struct ProbeError : zet::exception {};

int cleanups = 0;

struct Counted {
  ~Counted() { ++cleanups; }
};

// Each raises what the programs raise: an error of the zet::exception
// family, a library error through the throw helpers, an allocation failure.
[[gnu::noinline]] void raiseOwnError(int n) {
  if (n > 0) ZET_RAISE(ProbeError, "raiseOwnError", "runtime/tests/unwind_probe.cpp");
}
[[gnu::noinline]] void raiseLibraryError(int n) {
  if (n > 0) std::vector<char>().reserve(static_cast<std::size_t>(-n));
}
[[gnu::noinline]] void raiseBadAlloc(int n) {
  if (n > 0) throw std::bad_alloc();
}

// Frames with a cleanup and nothing else.
[[gnu::noinline]] void throughCleanup(void (*raise)(int), int n) {
  Counted counted;
  raise(n);
}
[[gnu::noinline]] void throughTwoCleanups(void (*raise)(int), int n) {
  Counted counted;
  throughCleanup(raise, n);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  // Never 0, but not known while compiling.
  const int n = commandLine[0] == L'-' ? 0 : 1;
  int failed = 0;
  try {
    throughTwoCleanups(&raiseOwnError, n);
    failed |= 1;
  } catch (const zet::exception&) {
  }
  try {
    throughTwoCleanups(&raiseLibraryError, n);
    failed |= 2;
  } catch (const std::bad_alloc&) {
    failed |= 2;
  } catch (const std::exception&) {
  }
  try {
    throughCleanup(&raiseBadAlloc, n);
    failed |= 4;
  } catch (const std::bad_alloc&) {
  }
  if (cleanups != 5) failed |= 8;
  return failed;
}
