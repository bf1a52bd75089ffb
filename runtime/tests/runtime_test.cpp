// The shipped programs' runtime pieces, linked into this test binary in
// place of the C++ library's: what the terminate handler writes, and that
// the library's errors raised through the throw helpers reach the same
// catch sites as before (the programs catch std::bad_alloc and "...").
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void raise() { throw std::runtime_error("boom"); }
// An exception leaving a noexcept function ends the program through the
// terminate handler.
void raiseThroughNoexcept() noexcept { raise(); }

TEST(TerminateHandler, NamesTheExceptionItsMessageAndAborts) {
  EXPECT_DEATH(raiseThroughNoexcept(),
               "terminate called after throwing an instance of 'St13runtime_error'\n"
               "  what..:  boom");
}

TEST(TerminateHandler, SaysWhenNoExceptionIsActive) {
  EXPECT_DEATH(std::terminate(), "terminate called without an active exception");
}

// Which of the programs' kinds of catch site an error reaches, and its text.
template <typename Action>
std::string caughtAs(Action action) {
  try {
    action();
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (const std::exception& e) {
    return std::string("exception: ") + e.what();
  } catch (...) {
    return "other";
  }
  return "nothing";
}

TEST(ThrowHelpers, LibraryErrorsReachTheSameCatchSites) {
  struct Case {
    const char* what;
    std::string (*raise)();
    const char* expected;  // the catch site, and how the text starts
  };
  const Case cases[] = {
      {"vector beyond its largest size (length_error)",
       [] { return caughtAs([] { std::vector<std::uint8_t>().reserve(std::size_t(-1)); }); },
       "exception: vector::reserve"},
      {"string position past the end (out_of_range, formatted)",
       [] { return caughtAs([] { (void)std::string("ab").at(3); }); },
       "exception: basic_string::at"},
      {"allocation of more elements than there are addresses (bad_array_new_length)",
       [] {
         return caughtAs(
             [] { (void)std::allocator<std::uint64_t>().allocate(std::size_t(-1) / 2); });
       },
       "bad_alloc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.raise().substr(0, std::strlen(c.expected)), c.expected) << c.what;
  }
}

TEST(ThrowHelpers, OutOfMemoryIsStillABadAlloc) {
  EXPECT_EQ(caughtAs([] { std::__throw_bad_alloc(); }), "bad_alloc");
}

}  // namespace
