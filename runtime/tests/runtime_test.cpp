// The shipped programs' runtime pieces, linked into this test binary in
// place of the C++ library's: what the terminate handler writes.
#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
