#include "common/directory_walker.h"
#include "common/platform/paths.h"
#include "common/text.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string p(std::uint32_t position, const std::vector<std::uint8_t>& pack) {
  return "P " + std::to_string(position) + "/" + std::to_string(pack.size());
}

int unpackInto(const std::string& destination, const std::vector<std::uint8_t>& pack,
               Packer::Listener* listener) {
  Packer packer;
  packer.setDestination(destination.c_str());
  return packer.unpack(listener, static_cast<std::uint32_t>(pack.size()), pack.data());
}

TEST(Unpacker, WritesTreeAndReportsInOrder) {
  TempDir dir;
  const std::string text = "first line\nsecond line\nthird line, a little longer\n";
  const std::string binary("\x00\x01\x02\xff\xfe binary", 13);
  const auto pack =
      buildTestPack({folderEntry(""), folderEntry("data"), fileEntry("data/a.txt", text),
                     folderEntry("data/empty"), storedEntry("b c.bin", binary)});
  const std::string dest = dir / "out";
  RecordingListener listener;
  LogCapture log({"LOG"});
  ASSERT_EQ(unpackInto(dest, pack, &listener), Packer::kUnpacked);

  EXPECT_EQ(readFile(dest + "/data/a.txt"), text);
  EXPECT_EQ(readFile(dest + "/b c.bin"), binary);
  EXPECT_TRUE(isDirectory((dest + "/data/empty").c_str()));
  // Stored sizes: the compressed text as the builder made it, then the raw bytes.
  PackFormat::Entry textEntry;
  std::uint32_t length = 0;
  const std::uint32_t start = directoryStart(pack);
  const std::uint32_t rootAndData = 24 + 28;
  ASSERT_EQ(
      PackFormat::readRecord(pack.data(), pack.size(), start + rootAndData, textEntry, length),
      PackFormat::RecordCheck::kGood);
  const std::uint32_t s1 = textEntry.storedSize;
  const std::vector<std::string> expected = {
      "D " + dest + "|",           p(0, pack),      "D " + dest + "|data",       p(0, pack),
      "F " + dest + "|data/a.txt", p(s1, pack),     "D " + dest + "|data/empty", p(s1, pack),
      "F " + dest + "|b c.bin",    p(s1 + 13, pack)};
  EXPECT_EQ(listener.calls, expected);
  EXPECT_TRUE(log.contains("Unpacking - data/a.txt\n"));
  EXPECT_FALSE(log.contains("Corrupt directory"));

  // Again into the existing tree: no folder is created, files are replaced.
  writeFile(dest + "/b c.bin", "older and longer content");
  RecordingListener again;
  ASSERT_EQ(unpackInto(dest, pack, &again), Packer::kUnpacked);
  EXPECT_EQ(again.calls, (std::vector<std::string>{
                             p(0, pack), p(0, pack), "F " + dest + "|data/a.txt", p(s1, pack),
                             p(s1, pack), "F " + dest + "|b c.bin", p(s1 + 13, pack)}));
  EXPECT_EQ(readFile(dest + "/b c.bin"), binary);

  // Without a listener the same tree comes out.
  ASSERT_EQ(unpackInto(dir / "quiet", pack, nullptr), Packer::kUnpacked);
  EXPECT_EQ(readFile(dir / "quiet/data/a.txt"), text);
}

TEST(Unpacker, DestinationSeparatorsAndMissingAncestors) {
  TempDir dir;
  const auto pack = buildTestPack({folderEntry(""), fileEntry("f", "content")});
  // Backslashes become "/" in what the listener is told.
  std::string written = dir.path() + "/x/y";
  std::string given = written;
#ifdef _WIN32
  for (char& c : given)
    if (c == '/') c = '\\';
#endif
  RecordingListener listener;
  ASSERT_EQ(unpackInto(given, pack, &listener), Packer::kUnpacked);
  // Both x and x/y are created; x is an ancestor of the destination and is
  // reported with an empty relative path.
  // Then the root's progress, the file and its progress.
  PackFormat::Entry file;
  std::uint32_t length = 0;
  ASSERT_EQ(
      PackFormat::readRecord(pack.data(), pack.size(),
                             directoryStart(pack) + PackFormat::recordLength(0), file, length),
      PackFormat::RecordCheck::kGood);
  EXPECT_EQ(listener.calls,
            (std::vector<std::string>{"D " + written + "|", "D " + written + "|", p(0, pack),
                                      "F " + written + "|f", p(file.storedSize, pack)}));
  EXPECT_EQ(readFile(dir / "x/y/f"), "content");
}

TEST(Unpacker, NotAPackDoesNothing) {
  RecordingListener listener;
  const std::vector<std::uint8_t> junk = {'Z', 'E', 'T', 'Q', 0, 0, 0, 0};
  Packer packer;
  EXPECT_EQ(packer.unpack(&listener, junk.size(), junk.data()), Packer::kUnpacked);
  EXPECT_EQ(packer.unpack(&listener, 0, junk.data()), Packer::kUnpacked);
  EXPECT_TRUE(listener.calls.empty());
}

// Each case: a pack whose second entry is wrong, followed by "after.txt",
// which must not be written once an entry has failed.
struct FailureCase {
  const char* what;
  std::vector<TestPackEntry> entries;
  std::function<void(std::vector<std::uint8_t>&)> damage;
  int result;
  std::string message;
  bool progressOfFailedEntry;  // the failed entry still reports its progress
};

TestPackEntry with(TestPackEntry e, const std::function<void(TestPackEntry&)>& change) {
  change(e);
  return e;
}

// Overwrites the 16-bit record length of the record at index (0 = root).
std::function<void(std::vector<std::uint8_t>&)> recordLength(int index, std::uint16_t length,
                                                             bool reseal = true) {
  return [=](std::vector<std::uint8_t>& pack) {
    std::uint32_t at = directoryStart(pack);
    for (int i = 0; i < index; ++i) at += PackFormat::readU16(pack.data() + at);
    pack[at] = static_cast<std::uint8_t>(length);
    pack[at + 1] = static_cast<std::uint8_t>(length >> 8);
    if (reseal) resealDirectory(pack);
  };
}

TEST(Unpacker, EachFailureStopsWithItsCode) {
  const std::string text = "some text that compresses into an lzma stream, some text\n";
  const std::string longName(250, 'n');
  std::vector<FailureCase> cases;
  cases.push_back({"file in a folder the pack never made",
                   {folderEntry(""), fileEntry("sub/x", text)},
                   nullptr,
                   Packer::kWriteFailed,
                   "Error writing file sub/x\n",
                   true});
  cases.push_back(
      {"stream decodes to fewer bytes than the size",
       {folderEntry(""), with(fileEntry("x", text), [](TestPackEntry& e) { e.size = 200; })},
       nullptr,
       Packer::kSizeMismatch,
       "Size mismatch for x\n",
       true});
  cases.push_back({"stored entry claiming 4 GiB",
                   {folderEntry(""),
                    with(storedEntry("x", text), [](TestPackEntry& e) { e.size = 0xFFFFFFFFu; })},
                   nullptr,
                   Packer::kSizeMismatch,
                   "Size mismatch for x\n",
                   true});
  // Refused before any buffer is reserved: the stream could not make 4 GiB.
  cases.push_back({"compressed entry claiming 4 GiB",
                   {folderEntry(""),
                    with(fileEntry("x", text), [](TestPackEntry& e) { e.size = 0xFFFFFFFFu; })},
                   nullptr,
                   Packer::kSizeMismatch,
                   "Size mismatch for x\n",
                   true});
  cases.push_back(
      {"stored entry with stored size different from its size",
       {folderEntry(""), with(storedEntry("x", text), [](TestPackEntry& e) { e.size = 10; })},
       nullptr,
       Packer::kSizeMismatch,
       "Size mismatch for x\n",
       true});
  cases.push_back(
      {"wrong checksum",
       {folderEntry(""), with(fileEntry("x", text), [](TestPackEntry& e) { e.checksum = 1; })},
       nullptr,
       Packer::kCrcMismatch,
       "CRC mismatch for x\n",
       true});
  cases.push_back({"empty file entry",
                   {folderEntry(""), with(storedEntry("x", ""), [](TestPackEntry&) {})},
                   nullptr,
                   Packer::kWriteFailed,
                   "Error writing file x\n",
                   true});
  cases.push_back({"parent escape",
                   {folderEntry(""), fileEntry("../x", text)},
                   nullptr,
                   Packer::kWriteFailed,
                   "Unsafe name ../x\n",
                   true});
  cases.push_back({"deeper parent escape",
                   {folderEntry(""), folderEntry("a/../../b")},
                   nullptr,
                   Packer::kWriteFailed,
                   "Unsafe name a/../../b\n",
                   true});
  cases.push_back({"absolute name",
                   {folderEntry(""), fileEntry("/tmp/x", text)},
                   nullptr,
                   Packer::kWriteFailed,
                   "Unsafe name /tmp/x\n",
                   true});
  cases.push_back({"drive letter",
                   {folderEntry(""), fileEntry("C:x", text)},
                   nullptr,
                   Packer::kWriteFailed,
                   "Unsafe name C:x\n",
                   true});
  cases.push_back({"target path too long for a file",
                   {folderEntry(""), fileEntry(longName, text)},
                   nullptr,
                   Packer::kWriteFailed,
                   "Path too long for " + longName + "\n",
                   true});
  cases.push_back({"target path too long for a folder",
                   {folderEntry(""), folderEntry(longName)},
                   nullptr,
                   Packer::kWriteFailed,
                   "Path too long for " + longName + "\n",
                   true});
  cases.push_back(
      {"data past the directory",
       {folderEntry(""), with(fileEntry("x", text), [](TestPackEntry& e) { e.dataOffset = 4096; })},
       nullptr,
       Packer::kSizeMismatch,
       "Data out of range for x\n",
       true});
  cases.push_back(
      {"data offset inside the header",
       {folderEntry(""), with(storedEntry("x", text), [](TestPackEntry& e) { e.dataOffset = 4; })},
       nullptr,
       Packer::kSizeMismatch,
       "Data out of range for x\n",
       true});
  cases.push_back({"stored size past the end",
                   {folderEntry(""), with(fileEntry("x", text),
                                          [](TestPackEntry& e) { e.storedSize = 0xFFFFFFF0u; })},
                   nullptr,
                   Packer::kSizeMismatch,
                   "Data out of range for x\n",
                   true});
  cases.push_back({"record length below 20",
                   {folderEntry(""), fileEntry("x", text)},
                   recordLength(1, 8),
                   Packer::kWriteFailed,
                   "Damaged record at offset",
                   false});
  cases.push_back({"record length 20 (no name)",
                   {folderEntry(""), fileEntry("x", text)},
                   recordLength(1, 20),
                   Packer::kWriteFailed,
                   "Damaged record at offset",
                   false});
  cases.push_back({"record running past the end",
                   {folderEntry(""), fileEntry("x", text)},
                   recordLength(1, 0xFFFC),
                   Packer::kWriteFailed,
                   "Damaged record at offset",
                   false});
  cases.push_back({"name without terminator",
                   {folderEntry(""), fileEntry("abc", text)},
                   [](std::vector<std::uint8_t>& pack) {
                     // The last record's name field is "abc", its terminator
                     // and 4 zeros: fill all five.
                     for (std::size_t i = pack.size() - 5; i < pack.size(); ++i) pack[i] = 'd';
                     resealDirectory(pack);
                   },
                   Packer::kWriteFailed,
                   "Damaged record at offset",
                   false});

  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<TestPackEntry> entries = c.entries;
    // After a name-terminator damage the last record must stay the damaged one.
    const bool lastIsDamaged = std::string(c.what) == "name without terminator";
    if (!lastIsDamaged) entries.push_back(fileEntry("after.txt", "after"));
    auto pack = buildTestPack(entries);
    if (c.damage) c.damage(pack);
    RecordingListener listener;
    LogCapture log({"LOG"});
    Packer packer;
    packer.setDestination((dir / "out").c_str());
    EXPECT_EQ(packer.unpack(&listener, pack.size(), pack.data()), c.result);
    EXPECT_TRUE(log.contains(c.message)) << (log.messages().empty() ? "" : log.messages().back());
    // The entry it stopped at; none when the record itself was damaged.
    EXPECT_EQ(packer.failedPath(), c.progressOfFailedEntry ? c.entries[1].name : "");
    EXPECT_FALSE(fileExists((dir / "out/after.txt").c_str()));
    EXPECT_FALSE(fileExists((dir / "x").c_str()));
    EXPECT_FALSE(fileExists((dir / "b").c_str()));
    // Root: one folder report and its progress; the failed entry's progress
    // comes last when the record itself could be read.
    ASSERT_GE(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0], "D " + dir / "out|");
    const std::size_t progressCalls =
        std::count_if(listener.calls.begin(), listener.calls.end(),
                      [](const std::string& s) { return s[0] == 'P'; });
    EXPECT_EQ(progressCalls, c.progressOfFailedEntry ? 2u : 1u);
  }
}

TEST(Unpacker, FoldersCountZeroWhateverTheirRecordSays) {
  TempDir dir;
  // A damaged folder record that claims stored bytes: progress must not
  // jump ahead (or, past 4 GiB, wrap and run backwards).
  const auto damaged = [](TestPackEntry& e) { e.storedSize = 0xFFFFFFF0u; };
  const auto pack =
      buildTestPack({folderEntry(""), with(folderEntry("d"), damaged), storedEntry("d/x", "abc")});
  const std::string dest = dir / "out";
  RecordingListener listener;
  ASSERT_EQ(unpackInto(dest, pack, &listener), Packer::kUnpacked);
  EXPECT_EQ(listener.calls,
            (std::vector<std::string>{"D " + dest + "|", p(0, pack), "D " + dest + "|d", p(0, pack),
                                      "F " + dest + "|d/x", p(3, pack)}));
}

TEST(Unpacker, ABufferThatCannotBeHadFailsCleanly) {
  // A 32-bit process can never hold 4 GiB. The entry's stream is long
  // enough that its claim is not refused by size alone, so the work buffer
  // is asked for and refused: result 1, nothing raised.
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process may be given such a block";
  TempDir dir;
  std::mt19937 random(7);
  std::string noise(300 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const auto claim = [](TestPackEntry& e) {
    e.flags = PackFormat::kFlagCompressed;
    e.size = 0xFFFFFFF0u;
  };
  const auto pack = buildTestPack({folderEntry(""), with(storedEntry("x", noise), claim)});
  LogCapture log({"LOG"});
  Packer packer;
  packer.setDestination((dir / "out").c_str());
  EXPECT_EQ(packer.unpack(nullptr, pack.size(), pack.data()), Packer::kWriteFailed);
  EXPECT_TRUE(log.contains("Error writing file x\n"));
  EXPECT_FALSE(fileExists((dir / "out/x").c_str()));
  // The buffer was dropped, not lost: the next pack unpacks.
  const auto small = buildTestPack({folderEntry(""), fileEntry("y", "small file, compressed")});
  EXPECT_EQ(packer.unpack(nullptr, small.size(), small.data()), Packer::kUnpacked);
  EXPECT_EQ(readFile(dir / "out/y"), "small file, compressed");
}

TEST(Unpacker, ChecksumMismatchKeepsTheFileAndOnFileWasCalled) {
  TempDir dir;
  auto pack = buildTestPack({folderEntry(""), with(fileEntry("x", "content"),
                                                   [](TestPackEntry& e) { e.checksum = 12345; })});
  RecordingListener listener;
  EXPECT_EQ(unpackInto(dir / "out", pack, &listener), Packer::kCrcMismatch);
  EXPECT_EQ(readFile(dir / "out/x"), "content");
  EXPECT_EQ(listener.calls[2], "F " + dir / "out|x");
}

TEST(Unpacker, CorruptDirectoryIsReportedAndUnpackingGoesOn) {
  TempDir dir;
  auto pack = buildTestPack({folderEntry(""), fileEntry("x", "content")});
  // Any changed byte of the directory changes its checksum.
  const std::uint32_t start = directoryStart(pack);
  for (std::uint32_t at = start; at < pack.size(); ++at) {
    auto damaged = pack;
    damaged[at] ^= 0x10;
    EXPECT_NE(PackFormat::readU32(damaged.data() + 8), [&] {
      auto copy = damaged;
      resealDirectory(copy);
      return PackFormat::readU32(copy.data() + 8);
    }()) << at;
  }
  pack[pack.size() - 1] = 'y';  // a padding byte of the last name field
  LogCapture log({"LOG"});
  EXPECT_EQ(unpackInto(dir / "out", pack, nullptr), Packer::kUnpacked);
  EXPECT_TRUE(log.contains("Corrupt directory\n"));
  EXPECT_EQ(readFile(dir / "out/x"), "content");
}

TEST(Unpacker, DamagedHeaderStops) {
  TempDir dir;
  auto pack = buildTestPack({folderEntry(""), fileEntry("x", "content")});
  LogCapture log({"LOG"});
  Packer packer;
  packer.setDestination((dir / "out").c_str());
  // A header cut short, and a directory longer than the pack.
  EXPECT_EQ(packer.unpack(nullptr, 10, pack.data()), Packer::kWriteFailed);
  PackFormat::writeU32(pack.data() + 12, static_cast<std::uint32_t>(pack.size()));
  EXPECT_EQ(packer.unpack(nullptr, pack.size(), pack.data()), Packer::kWriteFailed);
  EXPECT_FALSE(fileExists((dir / "out").c_str()));
}

// Randomly damaged packs: every result is one of the codes, nothing crashes
// (the native build runs this under the address and UB sanitizers) and
// nothing appears outside the destination.
TEST(Unpacker, RandomlyDamagedPacksNeverEscapeOrCrash) {
  TempDir dir;
  std::string large;
  for (int i = 0; i < 3000; ++i) large += "line " + std::to_string(i * 7919 % 1000) + "\n";
  const auto pack = buildTestPack({folderEntry(""), folderEntry("d"), fileEntry("d/a.txt", large),
                                   storedEntry("d/b", "short"), folderEntry("d/e"),
                                   fileEntry("c.dat", large.substr(0, 700))});
  std::mt19937 random(20261220);
  const std::string dest = dir / "out";
  int results[4] = {};
  for (int round = 0; round < 2000; ++round) {
    auto damaged = pack;
    const int changes = 1 + static_cast<int>(random() % 4);
    const std::uint32_t start = directoryStart(pack);
    for (int i = 0; i < changes; ++i) {
      // Mostly the directory and header, sometimes the data.
      const std::uint32_t at = random() % 4 == 0   ? random() % pack.size()
                               : random() % 2 == 0 ? random() % 16
                                                   : start + random() % (pack.size() - start);
      damaged[at] = static_cast<std::uint8_t>(
          random() % 3 == 0 ? damaged[at] ^ (1u << (random() % 8)) : random());
    }
    if (random() % 2 == 0) resealDirectory(damaged);
    std::uint32_t size = static_cast<std::uint32_t>(damaged.size());
    if (random() % 16 == 0) size = random() % size;  // a pack cut short
    // A fresh unpacker per pack, as the installer uses them.
    Packer packer;
    packer.setDestination(dest.c_str());
    const int result = packer.unpack(nullptr, size, damaged.data());
    ASSERT_GE(result, 0);
    ASSERT_LE(result, 3);
    ++results[result];
    // What earlier rounds left stays for a while: unpacking over existing
    // folders and files is a case of its own, and clearing costs time.
    if (round % 250 == 249) removeTree(dest.c_str());
  }
  // Only the destination was ever written inside the test's folder.
  struct Lister : Common::DirectoryWalker::Visitor {
    void visitFile(const char* path, const Common::DirectoryWalker::FindRecord&) override {
      found.push_back(path);
    }
    void visitDirectory(const char* path) override { found.push_back(path); }
    std::vector<std::string> found;
  } lister;
  Common::DirectoryWalker(lister).walk(toWide(dir.path().c_str()).c_str());
  EXPECT_EQ(lister.found, std::vector<std::string>{dir.path()});
  EXPECT_GT(results[0], 0);
  EXPECT_GT(results[1] + results[2] + results[3], 0);
}

}  // namespace
