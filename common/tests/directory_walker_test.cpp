/*
 * Checks which callbacks a directory walk makes and in what order. The recorder turns each
 * callback into a line of text, "D path" or "F path size", and the helper returns those lines in
 * call order. Each test builds a temporary tree and compares the lines with what it put there.
 */
#include "common/directory_walker.h"
#include "common/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Recorder : public Common::DirectoryWalker::Visitor {
 public:
  void visitFile(const char* path, const Common::DirectoryWalker::FindRecord& record) override {
    calls.push_back("F " + std::string(path) + " " + std::to_string(record.sizeLow));
  }
  void visitDirectory(const char* path) override { calls.push_back("D " + std::string(path)); }
  std::vector<std::string> calls;
};

std::vector<std::string> walk(const std::string& folder) {
  Recorder recorder;
  Common::DirectoryWalker(recorder).walk(toWide(folder.c_str()).c_str());
  return recorder.calls;
}

TEST(DirectoryWalker, EmptyAndMissingFoldersAreStillReported) {
  TempDir dir;
  EXPECT_EQ(walk(dir.path()), std::vector<std::string>{"D " + dir.path()});
  EXPECT_EQ(walk(dir / "missing"), std::vector<std::string>{"D " + dir / "missing"});
}

TEST(DirectoryWalker, PreOrderWithSubFoldersEnteredAtOnce) {
  TempDir dir;
  writeFile(dir / "a", "1");
  writeFile(dir / ".hidden", "22");
  makeFolder(dir / "s");
  writeFile(dir / "s/c", "333");
  const auto calls = walk(dir.path());
  // The root, a, .hidden, s and s/c: one call each.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "D " + dir.path());
  const auto at = [&](const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) - calls.begin();
  };
  // A missing line gives index 5, so below 5 means found. Siblings may come in any order; the
  // trailing 1 is the file's size.
  EXPECT_LT(at("F " + dir / "a 1"), 5);
  EXPECT_LT(at("F " + dir / ".hidden 2"), 5);
  // The file must directly follow its folder, which proves that s is entered before its remaining
  // siblings are visited.
  EXPECT_EQ(at("F " + dir / "s/c 3"), at("D " + dir / "s") + 1);
}

}  // namespace
