/*
 * Gives a test its own folder and the helpers to fill and compare it. The constructor creates a
 * uniquely named folder under the system's temporary one, and the destructor removes the tree and
 * checks that it is gone. treeOf reads a folder back through readFile into a sorted map, so two
 * trees compare with a plain ==.
 */
#include "tests/support/temp_dir.h"

#include "common/directory_walker.h"
#include "common/platform/paths.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
std::atomic<unsigned> counter{0};
}

TempDir::TempDir() {
  Utf8Text base = toUtf8(temporaryFolder().c_str());
  base.replaceAll('\\', '/');
  std::string root(base.c_str());
  if (!root.empty() && root.back() == '/') root.pop_back();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The clock part tells runs apart, the counter the folders of one process; a failed creation
    // moves on to the next counter value, as from zt123456_0 to zt123456_1.
    path_ = root + "/zt" + std::to_string(stamp % 1000000) + "_" + std::to_string(counter++);
    if (createFolder(path_.c_str())) return;
  }
  // A non-fatal failure, because the fatal assertions return from their function and cannot stand
  // in a constructor.
  ADD_FAILURE() << "cannot create a temporary folder under " << root;
}

TempDir::~TempDir() {
  removeTree(path_.c_str());
  EXPECT_FALSE(fileExists(path_.c_str())) << "temporary folder left behind: " << path_;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = openStream(path.c_str(), "wb");
  // Ends only this function: the calling test is marked failed but runs on.
  ASSERT_NE(f, nullptr) << "cannot write " << path;
  if (!bytes.empty()) {
    // Non-fatal, so that a short write still reaches the fclose below.
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

std::string readFile(const std::string& path) {
  std::FILE* f = openStream(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string bytes;
  char buffer[65536];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

void makeFolder(const std::string& path) { ASSERT_TRUE(createFolder(path.c_str())) << path; }

std::vector<std::uint8_t> toBytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::map<std::string, std::string> treeOf(const std::string& root) {
  struct Lister : Common::DirectoryWalker::Visitor {
    explicit Lister(const std::string& r) : root(r) {}
    void visitFile(const char* path, const Common::DirectoryWalker::FindRecord&) override {
      found[relative(path)] = readFile(path);
    }
    void visitDirectory(const char* path) override { found[relative(path)] = "<dir>"; }
    std::string relative(const std::string& path) const {
      // Skips the root and its separator: with root "a/b", "a/b/c.txt" is cut at 4 and gives
      // "c.txt". The root itself gives an empty name.
      return path.size() > root.size() ? path.substr(root.size() + 1) : "";
    }
    std::string root;
    std::map<std::string, std::string> found;
  } lister(root);
  if (fileExists(root.c_str())) Common::DirectoryWalker(lister).walk(toWide(root.c_str()).c_str());
  return lister.found;
}
