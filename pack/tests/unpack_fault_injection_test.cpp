// The unpacker with each of its failure points failed in turn: the nth file
// creation, write, folder creation or (where the binary counts them)
// allocation fails, for n = 1, 2, ... until a run completes without
// reaching n. Every run must end: with a failure code, or with the complete
// tree when the failure was absorbed (fewer workers, say); never with a
// success over a wrong tree, never with anything outside the destination.
// A hang or a crash here is the fault itself.
#include "common/directory_walker.h"
#include "common/platform/paths.h"
#include "pack/packer.h"
#include "tests/support/fault_countdown.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// True when the binary's operator new counts for the countdown.
bool allocationsCounted() {
  FaultCountdown::arm(0, FaultCountdown::kAllocations);
  delete new int(1);
  return FaultCountdown::disarm() > 0;
}

struct Figures {
  unsigned long points = 0;
  unsigned long absorbed = 0;
};

// Folders, stored and LZMA files, one large enough to be decoded in steps
// and written while it decodes.
std::vector<TestPackEntry> entries() {
  std::string large;
  for (int i = 0; large.size() < 1300000; ++i)
    large += "line " + std::to_string(i * 7919 % 10007) + "\n";
  return {folderEntry(""),
          folderEntry("bin"),
          storedEntry("bin/tool.exe", "MZ tool"),
          fileEntry("bin/tool.dll", std::string(3000, 'd') + "end"),
          folderEntry("data"),
          folderEntry("data/deep"),
          fileEntry("data/deep/large.txt", large),
          storedEntry("data/deep/small.txt", "small"),
          storedEntry("readme.txt", "read me")};
}

Figures loop(const std::vector<std::uint8_t>& pack, const std::map<std::string, std::string>& tree,
             unsigned workers, unsigned kinds) {
  Figures figures;
  for (unsigned long n = 1;; ++n) {
    TempDir dir;
    const std::string dest = dir / "out";
    Packer packer;
    packer.setUnpackWorkers(workers);
    packer.setDestination(dest.c_str());
    FaultCountdown::arm(n, kinds);
    const int result = packer.unpack(nullptr, pack.size(), pack.data());
    FaultCountdown::disarm();
    const bool fired = FaultCountdown::fired();
    const auto found = treeOf(dest);
    const auto around = treeOf(dir.path());
    SCOPED_TRACE("failure at point " + std::to_string(n));
    for (const auto& [path, content] : around) {
      EXPECT_TRUE(path.empty() || path == "out" || path.rfind("out/", 0) == 0)
          << path << " written outside the destination";
    }
    for (const auto& [path, content] : found) {
      EXPECT_EQ(tree.count(path), 1u) << path << " is not of the pack";
    }
    if (!fired) {
      EXPECT_EQ(result, Packer::kUnpacked);
      EXPECT_EQ(found, tree);
      figures.points = n - 1;
      return figures;
    }
    if (result == Packer::kUnpacked) {
      ++figures.absorbed;
      EXPECT_EQ(found, tree) << "reported as unpacked, but the tree is not the pack's";
    }
    if (n > 100000 || ::testing::Test::HasFailure()) {
      ADD_FAILURE() << "stopped at point " << n;
      return figures;
    }
  }
}

TEST(UnpackFaultInjection, EveryFailurePointEndsInAFailureOrTheWholeTree) {
  const std::vector<TestPackEntry> list = entries();
  const auto pack = buildTestPack(list);
  std::map<std::string, std::string> tree;
  for (const TestPackEntry& e : list) tree[e.name] = e.folder ? "<dir>" : e.content;

  std::vector<unsigned> kinds = {FaultCountdown::kFiles};
  if (allocationsCounted()) kinds.push_back(FaultCountdown::kFiles | FaultCountdown::kAllocations);
  for (const unsigned kind : kinds) {
    // 0: the default, one per processor.
    for (const unsigned workers : {1u, 4u, 0u}) {
      SCOPED_TRACE("workers " + std::to_string(workers));
      const Figures figures = loop(pack, tree, workers, kind);
      EXPECT_GT(figures.points, 0u);
      const std::string name = "unpack, " +
                               (workers == 0 ? std::string("default") : std::to_string(workers)) +
                               " workers";
      FaultCountdown::report(name.c_str(), kind, figures.points, figures.absorbed);
    }
  }
}

}  // namespace
