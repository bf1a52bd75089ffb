// The 64-bit helper's rule: everything after its own path and one space.
#include "frontend/helper64/expected_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that the program's own path, quoted or bare, and a single space are skipped and the rest
// is returned unchanged. Spaces inside the expected path survive, and a second separator stays as
// a leading space. No remainder, an unclosed quote or empty input gives an empty string.
TEST(ExpectedPathTest, EverythingAfterTheProgramAndOneSpace) {
  struct Case {
    const char* commandLine;
    const char* expected;
  };
  const Case cases[] = {
      {"\"C:\\Zet Setup\\64bitrunning.exe\" C:\\Program Files\\Zet Demo\\demo.exe",
       "C:\\Program Files\\Zet Demo\\demo.exe"},
      {"C:\\Setup\\64bitrunning.exe C:\\Program Files\\Zet Demo\\demo.exe",
       "C:\\Program Files\\Zet Demo\\demo.exe"},
      {"C:\\Setup\\64bitrunning.exe  two spaces", " two spaces"},
      {"C:\\Setup\\64bitrunning.exe", ""},
      {"\"C:\\Zet Setup\\64bitrunning.exe\"", ""},
      {"\"C:\\unterminated quote", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(expectedPathFromCommandLine(c.commandLine)), c.expected) << c.commandLine;
}

}  // namespace
