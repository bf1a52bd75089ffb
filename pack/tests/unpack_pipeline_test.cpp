// The unpacker with workers decoding and writing ahead: whatever the number
// of workers and the in-flight budget, the files, the folders, the
// listener's calls and the result are those of one entry after the other,
// and a failure in the middle leaves nothing of the entries after it.
#include "common/directory_walker.h"
#include "common/platform/machine.h"
#include "common/platform/paths.h"
#include "common/platform/thread.h"
#include "common/text.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// 10 folders of 12 files each, every third file LZMA, the others stored,
// sizes from a few bytes to 70 KB: enough for every worker to run ahead.
std::vector<TestPackEntry> manyEntries() {
  std::vector<TestPackEntry> entries = {folderEntry("")};
  for (int f = 0; f < 120; ++f) {
    if (f % 12 == 0) entries.push_back(folderEntry("d" + std::to_string(f / 12)));
    std::string content;
    const int lines = (f * 37) % 2000 + 1;
    for (int i = 0; i < lines; ++i)
      content += "file " + std::to_string(f) + " line " + std::to_string(i * 131 % 97) + "\n";
    const std::string name = "d" + std::to_string(f / 12) + "/f" + std::to_string(f) + ".txt";
    entries.push_back(f % 3 == 1 ? fileEntry(name, content) : storedEntry(name, content));
  }
  return entries;
}

// Text of about size bytes that LZMA packs to about a third: numbered lines
// of pseudo-random words. Entries above the decoder's step (1 MiB) are
// decoded in steps and written while they decode.
std::string largeText(std::size_t size, unsigned seed) {
  std::string text;
  text.reserve(size + 64);
  std::uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += "line " + std::to_string(text.size()) + " word " + std::to_string(state >> 20) + "\n";
  }
  return text;
}

// The stored size of each record of a built pack, in order.
std::vector<std::uint32_t> storedSizes(const std::vector<std::uint8_t>& pack) {
  std::vector<std::uint32_t> sizes;
  const auto size = static_cast<std::uint32_t>(pack.size());
  PackFormat::Header header;
  if (PackFormat::readHeader(pack.data(), size, header) != PackFormat::HeaderCheck::kGood)
    return sizes;
  for (PackFormat::RecordIterator records(pack.data(), size, header); !records.atEnd();) {
    PackFormat::Entry entry;
    if (records.next(entry) != PackFormat::RecordCheck::kGood) break;
    sizes.push_back(entry.folder() ? 0 : entry.storedSize);
  }
  return sizes;
}

// The reports and the tree of one entry after the other for the entries
// [0, end) of a fresh destination: folders reported when created, files
// when written, progress after each.
void expectedOutcome(const std::vector<TestPackEntry>& entries,
                     const std::vector<std::uint8_t>& pack, const std::string& dest,
                     std::size_t end, std::vector<std::string>& calls,
                     std::map<std::string, std::string>& tree) {
  const std::vector<std::uint32_t> sizes = storedSizes(pack);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const TestPackEntry& e = entries[i];
    if (e.folder) {
      calls.push_back("D " + dest + "|" + e.name);
      tree[e.name] = "<dir>";
    } else {
      calls.push_back("F " + dest + "|" + e.name);
      tree[e.name] = e.content;
    }
    total += sizes[i];
    calls.push_back("P " + std::to_string(total) + "/" + std::to_string(pack.size()));
  }
}

struct WorkerSetting {
  unsigned workers;
  std::size_t inFlight;
};
const WorkerSetting kSettings[] = {{1, 0}, {2, 1}, {3, 64 * 1024}, {8, 0}, {0, 0}};

TEST(UnpackPipeline, SameOutcomeForAnyWorkerCountAndBudget) {
  std::vector<TestPackEntry> entries = manyEntries();
  // Larger than the smaller budgets: decoded only once less than the budget is held.
  std::string large;
  for (int i = 0; i < 20000; ++i) large += "large entry line " + std::to_string(i % 331) + "\n";
  entries.push_back(fileEntry("d9/large.txt", large));
  // Two files decoded in steps, one in the middle and one last; replaced
  // at their turn in the second round.
  entries.insert(entries.begin() + 60, fileEntry("d4/steps-a.txt", largeText(2600000, 1)));
  entries.push_back(fileEntry("d9/steps-b.txt", largeText(3300000, 2)));
  const auto pack = buildTestPack(entries);
  for (const WorkerSetting& run : kSettings) {
    SCOPED_TRACE("workers " + std::to_string(run.workers) + ", budget " +
                 std::to_string(run.inFlight));
    TempDir dir;
    const std::string dest = dir / "out";
    std::vector<std::string> calls;
    std::map<std::string, std::string> tree;
    expectedOutcome(entries, pack, dest, entries.size(), calls, tree);
    Packer packer;
    packer.setUnpackWorkers(run.workers, run.inFlight);
    packer.setDestination(dest.c_str());
    RecordingListener listener;
    ASSERT_EQ(packer.unpack(&listener, pack.size(), pack.data()), Packer::kUnpacked);
    EXPECT_EQ(listener.calls, calls);
    EXPECT_EQ(treeOf(dest), tree);

    // Again over the tree, with every file altered: each is replaced at its
    // turn, no folder is reported.
    for (const auto& [name, content] : tree)
      if (content != "<dir>") writeFile(dest + "/" + name, "stale");
    RecordingListener again;
    ASSERT_EQ(packer.unpack(&again, pack.size(), pack.data()), Packer::kUnpacked);
    std::vector<std::string> withoutFolders;
    for (const std::string& call : calls)
      if (call[0] != 'D') withoutFolders.push_back(call);
    EXPECT_EQ(again.calls, withoutFolders);
    EXPECT_EQ(treeOf(dest), tree);
  }
}

// A listener that, at the report of one entry, waits until the file of
// another entry has been written ahead, so that the failure which follows
// finds later entries done.
class WaitingListener : public RecordingListener {
 public:
  void onProgress(std::uint32_t position, std::uint32_t packSize) override {
    RecordingListener::onProgress(position, packSize);
    if (++progressCalls_ != waitAtProgress || waitFor.empty()) return;
    for (int i = 0; i < maxWaits && !fileExists(waitFor.c_str()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sawWrittenAhead = fileExists(waitFor.c_str());
  }
  std::size_t waitAtProgress = 0;
  std::string waitFor;
  int maxWaits = 1000;  // of 10 ms
  bool sawWrittenAhead = false;

 private:
  std::size_t progressCalls_ = 0;
};

struct MiddleFailure {
  const char* what;
  std::function<void(TestPackEntry&)> damage;
  std::function<void(const std::string& dest, const TestPackEntry&)> prepare;
  int result;
  bool fileStays;          // the failed entry's file is written and reported (checksum case)
  bool laterWrittenAhead;  // later entries are known good in memory, so workers run ahead
  const char* preparedAs = "<dir>";  // what prepare leaves at the failing entry's name
};

TEST(UnpackPipeline, AFailureInTheMiddleLeavesNothingAfterIt) {
  const std::size_t failing = 45;  // d3/f40.txt, LZMA
  const std::vector<MiddleFailure> cases = {
      {"decodes to fewer bytes", [](TestPackEntry& e) { e.size = *e.size + 100; }, nullptr,
       Packer::kSizeMismatch, false, false},
      {"wrong checksum", [](TestPackEntry& e) { e.checksum = 12345; }, nullptr,
       Packer::kCrcMismatch, true, false},
      {"data out of range", [](TestPackEntry& e) { e.dataOffset = 0x7FFFFFF0u; }, nullptr,
       Packer::kSizeMismatch, false, false},
      // A file whose folder the pack never lists: nothing is written ahead
      // in such a pack, since its folder might come later.
      {"folder the pack never made", [](TestPackEntry& e) { e.name = "missing/" + e.name; },
       nullptr, Packer::kWriteFailed, false, false},
      {"target is a folder", nullptr,
       [](const std::string& dest, const TestPackEntry& e) { makeFolder(dest + "/" + e.name); },
       Packer::kWriteFailed, false, true},
      // An earlier version's file stays as it was: damaged bytes over it
      // could never be taken back.
      {"wrong checksum over an earlier file", [](TestPackEntry& e) { e.checksum = 12345; },
       [](const std::string& dest, const TestPackEntry& e) {
         writeFile(dest + "/" + e.name, "earlier version");
       },
       Packer::kCrcMismatch, false, false, "earlier version"},
  };
  std::vector<TestPackEntry> base = manyEntries();
  ASSERT_FALSE(base[failing].folder);
  // The compressed sizes are known only once built: build, then damage.
  for (TestPackEntry& e : base) {
    if (e.folder) continue;
    e.size = static_cast<std::uint32_t>(e.content.size());
  }
  for (const MiddleFailure& c : cases) {
    std::vector<TestPackEntry> entries = base;
    if (c.damage) c.damage(entries[failing]);
    const auto pack = buildTestPack(entries);
    for (const WorkerSetting& run : kSettings) {
      SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(run.workers));
      TempDir dir;
      const std::string dest = dir / "out";
      std::vector<std::string> calls;
      std::map<std::string, std::string> tree;
      expectedOutcome(entries, pack, dest, failing, calls, tree);
      if (c.prepare) {
        makeFolder(dest);
        makeFolder(dest + "/d3");
        c.prepare(dest, entries[failing]);
        // The prepared folders are there already: not created, not reported.
        for (const std::string& made : {"D " + dest + "|", "D " + dest + "|d3"})
          calls.erase(std::find(calls.begin(), calls.end(), made));
        tree[entries[failing].name] = c.preparedAs;
      }
      const auto totalBefore = static_cast<std::uint32_t>(std::stoul(calls.back().substr(2)));
      if (c.fileStays) {
        calls.push_back("F " + dest + "|" + entries[failing].name);
        tree[entries[failing].name] = entries[failing].content;
      }
      calls.push_back("P " + std::to_string(totalBefore + storedSizes(pack)[failing]) + "/" +
                      std::to_string(pack.size()));

      WaitingListener listener;
      // With a budget below one entry, the failing entry's buffer waits for
      // its turn and holds the later ones back: nothing to wait for then.
      const bool waits = c.laterWrittenAhead && run.inFlight == 0;
      if (waits) {
        listener.waitAtProgress = failing;  // the report of the entry before the failing one
        listener.waitFor = dest + "/" + entries.back().name;
      }
      Packer packer;
      packer.setUnpackWorkers(run.workers, run.inFlight);
      packer.setDestination(dest.c_str());
      EXPECT_EQ(packer.unpack(&listener, pack.size(), pack.data()), c.result);
      EXPECT_EQ(packer.failedPath(), entries[failing].name);
      EXPECT_EQ(listener.calls, calls);
      EXPECT_EQ(treeOf(dest), tree);
      if (waits) {
        EXPECT_TRUE(listener.sawWrittenAhead) << "nothing was written ahead";
      }
    }
  }
}

// A large entry whose stream ends early: its first steps decode and are
// written while the rest decodes (every entry before it is good), then the
// decode fails. The file it began is gone, nothing after it is written, and
// the reports are those of an entry never written.
TEST(UnpackPipeline, ADamagedLargeEntryLeavesNeitherItsFileNorAnythingAfterIt) {
  const std::vector<TestPackEntry> entries = {
      folderEntry(""), fileEntry("large.txt", largeText(3000000, 3)),
      storedEntry("after.txt", "after"), folderEntry("later"),
      fileEntry("later/large.txt", largeText(1500000, 4))};
  auto pack = buildTestPack(entries);
  // The record of large.txt (the second) keeps 60% of its stream: about
  // 1.8 MB decode before the stream runs out.
  const std::uint32_t record = directoryStart(pack) + PackFormat::recordLength(0);
  PackFormat::Entry entry;
  std::uint32_t length = 0;
  ASSERT_EQ(PackFormat::readRecord(pack.data(), pack.size(), record, entry, length),
            PackFormat::RecordCheck::kGood);
  ASSERT_STREQ(entry.name, "large.txt");
  const std::uint32_t cut = entry.storedSize / 10 * 6;
  PackFormat::writeU32(pack.data() + record + 16, cut);
  resealDirectory(pack);

  for (const WorkerSetting& run : kSettings) {
    SCOPED_TRACE("workers " + std::to_string(run.workers) + ", budget " +
                 std::to_string(run.inFlight));
    TempDir dir;
    const std::string dest = dir / "out";
    WaitingListener listener;
    // With a second worker the file is begun while the first decodes:
    // wait for it at the root folder's report.
    const bool waits = run.workers >= 2;
    if (waits) {
      listener.waitAtProgress = 1;
      listener.waitFor = dest + "/large.txt";
    }
    Packer packer;
    packer.setUnpackWorkers(run.workers, run.inFlight);
    packer.setDestination(dest.c_str());
    EXPECT_EQ(packer.unpack(&listener, pack.size(), pack.data()), Packer::kSizeMismatch);
    EXPECT_STREQ(packer.failedPath(), "large.txt");
    const std::vector<std::string> calls = {
        "D " + dest + "|", "P 0/" + std::to_string(pack.size()),
        "P " + std::to_string(cut) + "/" + std::to_string(pack.size())};
    EXPECT_EQ(listener.calls, calls);
    EXPECT_EQ(treeOf(dest), (std::map<std::string, std::string>{{"", "<dir>"}}));
    if (waits) {
      EXPECT_TRUE(listener.sawWrittenAhead) << "the file was not begun while it decoded";
    }
  }
}

// A file listed before its folder (a damaged or crafted pack): one entry
// after the other it fails, since its folder is not there yet. With
// workers, the folder created ahead could win the race against the file's
// write; nothing is written ahead in such a pack, so it fails alike for any
// worker count, and nothing of the entries after it stays.
TEST(UnpackPipeline, AFileBeforeItsFolderFailsForAnyWorkerCount) {
  // Enough files for the workers to start.
  const auto pack =
      buildTestPack({folderEntry(""), storedEntry("d/a.txt", "early"), folderEntry("d"),
                     storedEntry("d/b.txt", "later"), storedEntry("d/c.txt", "c"),
                     storedEntry("d/e.txt", "e"), storedEntry("f.txt", "f")});
  for (const WorkerSetting& run : kSettings) {
    SCOPED_TRACE("workers " + std::to_string(run.workers) + ", budget " +
                 std::to_string(run.inFlight));
    TempDir dir;
    const std::string dest = dir / "out";
    // At the root's report, time for the workers to make "d" and write
    // d/a.txt ahead, if they were allowed to.
    WaitingListener listener;
    listener.waitAtProgress = 1;
    listener.waitFor = dest + "/d/a.txt";
    listener.maxWaits = 20;
    Packer packer;
    packer.setUnpackWorkers(run.workers, run.inFlight);
    packer.setDestination(dest.c_str());
    EXPECT_EQ(packer.unpack(&listener, pack.size(), pack.data()), Packer::kWriteFailed);
    EXPECT_STREQ(packer.failedPath(), "d/a.txt");
    const std::string size = std::to_string(pack.size());
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"D " + dest + "|", "P 0/" + size, "P 5/" + size}));
    EXPECT_EQ(treeOf(dest), (std::map<std::string, std::string>{{"", "<dir>"}}));
  }
}

// A listener that raises at the report of one entry: the run ends there
// with result 1, as for an entry that failed, and whatever the workers did
// ahead of it is undone; the entry itself was written and reported.
TEST(UnpackPipeline, AnExceptionFromTheListenerEndsTheRunLikeAFailure) {
  class Raising : public RecordingListener {
   public:
    void onProgress(std::uint32_t position, std::uint32_t packSize) override {
      RecordingListener::onProgress(position, packSize);
      if (++calls_ == 31) throw std::runtime_error("listener");
    }

   private:
    int calls_ = 0;
  };
  const std::vector<TestPackEntry> entries = manyEntries();
  const std::size_t raisingAt = 30;
  ASSERT_FALSE(entries[raisingAt].folder);
  const auto pack = buildTestPack(entries);
  for (const WorkerSetting& run : kSettings) {
    SCOPED_TRACE("workers " + std::to_string(run.workers) + ", budget " +
                 std::to_string(run.inFlight));
    TempDir dir;
    const std::string dest = dir / "out";
    std::vector<std::string> calls;
    std::map<std::string, std::string> tree;
    expectedOutcome(entries, pack, dest, raisingAt + 1, calls, tree);
    Raising listener;
    Packer packer;
    packer.setUnpackWorkers(run.workers, run.inFlight);
    packer.setDestination(dest.c_str());
    EXPECT_EQ(packer.unpack(&listener, pack.size(), pack.data()), Packer::kWriteFailed);
    EXPECT_EQ(packer.failedPath(), entries[raisingAt].name);
    EXPECT_EQ(listener.calls, calls);
    EXPECT_EQ(treeOf(dest), tree);
  }
}

// Two entries with one target (the packer never makes such a pack; a name
// in another letter case would be one on Windows): no write ahead can be
// allowed, and the later entry wins as it would one after the other.
TEST(UnpackPipeline, EntriesSharingATargetAreWrittenInOrder) {
  const auto pack =
      buildTestPack({folderEntry(""), storedEntry("same.txt", "first"),
                     storedEntry("other.txt", "other"), storedEntry("same.txt", "second")});
  for (const WorkerSetting& run : kSettings) {
    TempDir dir;
    Packer packer;
    packer.setUnpackWorkers(run.workers, run.inFlight);
    packer.setDestination((dir / "out").c_str());
    ASSERT_EQ(packer.unpack(nullptr, pack.size(), pack.data()), Packer::kUnpacked);
    EXPECT_EQ(readFile(dir / "out/same.txt"), "second");
  }
}

TEST(Threads, LockAndConditionHandOver) {
  struct Shared {
    Mutex mutex;
    Condition changed;
    int counter = 0;
    int turn = 0;  // 0: the workers count, 1: the main thread answered
  } shared;
  const auto body = [](void* argument) {
    auto& s = *static_cast<Shared*>(argument);
    for (int i = 0; i < 10000; ++i) {
      MutexLock hold(s.mutex);
      ++s.counter;
    }
    s.mutex.lock();
    if (++s.turn == 4) s.changed.signalAll();
    s.mutex.unlock();
  };
  {
    Thread a(body, &shared), b(body, &shared), c(body, &shared), d(body, &shared);
    shared.mutex.lock();
    while (shared.turn < 4) shared.changed.wait(shared.mutex);
    shared.mutex.unlock();
  }
  EXPECT_EQ(shared.counter, 40000);
  EXPECT_GE(Machine::processorCount(), 1u);
}

}  // namespace
