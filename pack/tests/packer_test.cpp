#include "common/platform/name_case.h"
#include "common/platform/paths.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

struct Listed {
  std::string name;
  PackFormat::Entry entry;
};

// The directory of a pack file, in order; fails the test on a bad record.
std::vector<Listed> listPack(const std::vector<std::uint8_t>& pack) {
  std::vector<Listed> out;
  const auto size = static_cast<std::uint32_t>(pack.size());
  for (std::uint32_t at = directoryStart(pack); at < size;) {
    Listed item;
    std::uint32_t length = 0;
    EXPECT_EQ(PackFormat::readRecord(pack.data(), size, at, item.entry, length),
              PackFormat::RecordCheck::kGood);
    if (length == 0) break;
    item.name = item.entry.name;
    out.push_back(item);
    at += length;
  }
  return out;
}

std::vector<std::uint8_t> readPack(const std::string& path) { return toBytes(readFile(path)); }

// Text-like data with some repetition, quick to compress.
std::string sampleText(std::size_t n, unsigned seed) {
  static const char* words[] = {"pack ",   "folder ", "file ",     "entry ",
                                "stream ", "data\n",  "checksum ", "record "};
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < n) {
    s += words[random() % 8];
    if (random() % 5 == 0) s += std::to_string(random() % 100000);
  }
  s.resize(n);
  return s;
}

class PackerTest : public ::testing::Test {
 protected:
  // A tree with text, binary, a file over 2 MiB and one over 1 MiB after it,
  // nested and empty folders, names with spaces and non-ASCII letters.
  void makeTree(const std::string& root) {
    makeFolder(root);
    writeFile(root + "/readme.txt", "A few dozen bytes of text in a small file.\n");
    std::string binary;
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i) binary += static_cast<char>(random() % 7 == 0 ? random() : 0);
    writeFile(root + "/tool.bin", binary);
    makeFolder(root + "/data");
    makeFolder(root + "/data/deep");
    makeFolder(root + "/data/deep/er");
    writeFile(root + "/data/deep/er/big.log", sampleText(2 * 1024 * 1024 + 1000, 1));
    writeFile(root + "/data/middle.log", sampleText(1536 * 1024, 2));
    makeFolder(root + "/empty folder");
    makeFolder(root + "/empty folder/inner");
    makeFolder(root + "/caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    writeFile(root + "/caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC/\xC3\xBC ber.txt", "non-ASCII names\n");
  }

  // Every file under root, as name -> content, and every folder.
  static void expectSameTree(const std::string& a, const std::string& b) {
    for (const char* name : {"readme.txt", "tool.bin", "data/deep/er/big.log", "data/middle.log",
                             "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC/\xC3\xBC ber.txt"}) {
      EXPECT_EQ(readFile(a + "/" + name), readFile(b + "/" + name)) << name;
    }
    EXPECT_TRUE(isDirectory((b + "/empty folder/inner").c_str()));
  }
};

TEST_F(PackerTest, RoundTripOfATree) {
  TempDir dir;
  makeTree(dir / "src");
  LogCapture log({"LOG"});
  Packer packer;
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "p.pack").c_str(), 1, nullptr),
            Packer::kPacked);
  const auto pack = readPack(dir / "p.pack");
  ASSERT_GE(pack.size(), 16u);
  EXPECT_EQ(PackFormat::readU32(pack.data()), PackFormat::kMagic);
  EXPECT_EQ(PackFormat::readU32(pack.data() + 4), PackFormat::kFormatWord);
  EXPECT_EQ(directoryStart(pack) % 4, 0u);

  // Root first, every folder before its contents, data back to back from 16.
  const auto entries = listPack(pack);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "");
  EXPECT_EQ(entries[0].entry.flags, PackFormat::kFlagFolder);
  std::uint32_t next = 16;
  std::vector<std::string> folders;
  for (const Listed& item : entries) {
    const auto slash = item.name.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : item.name.substr(0, slash);
    if (!folders.empty()) {
      EXPECT_NE(std::find(folders.begin(), folders.end(), parent), folders.end()) << item.name;
    }
    if (item.entry.folder()) {
      if (!item.name.empty() || folders.empty()) folders.push_back(item.name);
      EXPECT_EQ(
          item.entry.size + item.entry.storedSize + item.entry.dataOffset + item.entry.checksum,
          0u);
    } else {
      EXPECT_EQ(item.entry.dataOffset, next) << item.name;
      EXPECT_TRUE(item.entry.compressed()) << item.name;
      next += item.entry.storedSize;
    }
  }
  EXPECT_LE(directoryStart(pack) - next, 3u);
  EXPECT_TRUE(log.contains("\t<DIR>\n"));
  EXPECT_TRUE(log.contains("readme.txt\t" +
                           std::to_string(readFile(dir / "src/readme.txt").size()) + " bytes ("));

  Packer unpacker;
  unpacker.setDestination((dir / "out").c_str());
  ASSERT_EQ(unpacker.unpack(nullptr, pack.size(), pack.data()), Packer::kUnpacked);
  expectSameTree(dir / "src", dir / "out");
}

TEST_F(PackerTest, OneFileTreeLayout) {
  TempDir dir;
  makeFolder(dir / "src");
  const std::string content = "thirty bytes of text go here.\n";
  ASSERT_EQ(content.size(), 30u);
  writeFile(dir / "src/init.dat", content);
  Packer packer;
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "p").c_str(), 1, nullptr), Packer::kPacked);
  const auto pack = readPack(dir / "p");
  const auto entries = listPack(pack);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "init.dat");
  EXPECT_EQ(PackFormat::readU32(pack.data() + 12), 56u);
  const std::uint32_t stored = entries[1].entry.storedSize;
  // Stored compressed even though it is longer than the file.
  EXPECT_TRUE(entries[1].entry.compressed());
  EXPECT_GT(stored, 30u);
  const std::uint8_t props[5] = {0x5D, 0, 0, 0, 4};
  EXPECT_TRUE(std::equal(props, props + 5, pack.begin() + 16));
  EXPECT_EQ(pack.size(), 16 + ((stored + 3) / 4) * 4 + 56);
}

TEST_F(PackerTest, LeadingDotsAreRemovedFromNames) {
  TempDir dir;
  makeFolder(dir / "src");
  writeFile(dir / "src/.profile", "x=1\n");
  makeFolder(dir / "src/.config");
  writeFile(dir / "src/.config/.rc", "y=2\n");
  Packer packer;
  ASSERT_EQ(packer.pack((dir / "src/").c_str(), (dir / "p").c_str(), 1, nullptr), Packer::kPacked);
  std::vector<std::string> names;
  for (const Listed& item : listPack(readPack(dir / "p"))) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"", "config", "config/.rc", "profile"}));
}

TEST_F(PackerTest, FailuresLeaveNoPackBehind) {
  struct Case {
    const char* what;
    std::function<void(const std::string& src)> make;
    std::string output;  // relative to the test folder
    int result;
    std::string failed;  // relative to the test folder
  };
  const std::vector<Case> cases = {
      {"empty file", [](const std::string& src) { writeFile(src + "/sub/zero", ""); }, "p",
       Packer::kEmptyFile, "src/sub/zero"},
      {"output folder missing", [](const std::string&) {}, "no/such/p", Packer::kOutputFailed,
       "no/such/p"},
      {"two names the same once dots go",
       [](const std::string& src) {
         writeFile(src + "/.same", "1");
         writeFile(src + "/same", "2");
       },
       "p", Packer::kUnsupportedName, ""},
      {"source missing", [](const std::string& src) { removeTree(src.c_str()); }, "p",
       Packer::kUnreadableFile, "src"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    makeFolder(dir / "src");
    makeFolder(dir / "src/sub");
    writeFile(dir / "src/sub/a", "some content");
    c.make(dir / "src");
    Packer packer;
    EXPECT_EQ(packer.pack((dir / "src").c_str(), (dir / c.output).c_str(), 2, nullptr), c.result);
    if (!c.failed.empty()) {
      EXPECT_EQ(std::string(packer.failedPath()), dir / c.failed);
    }
    EXPECT_FALSE(fileExists((dir / c.output).c_str()));
  }
}

// Truncates the other of two files once the first has been packed, so that
// the pack fails half way, with data already written.
class EmptyTheOtherFile : public Packer::PackListener {
 public:
  explicit EmptyTheOtherFile(const std::string& src) : src_(src) {}
  void onPackStart(std::uint32_t, std::uint64_t) override {}
  void onFilePacked(const char* name, std::uint32_t, std::uint32_t, Packer::Storage) override {
    if (!emptied.empty()) return;
    emptied = src_ + (std::string(name) == "a" ? "/b" : "/a");
    writeFile(emptied, "");
  }
  std::string emptied;

 private:
  std::string src_;
};

TEST_F(PackerTest, AFailedPackLeavesWhatThePathHeldBefore) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an earlier file" : "no file before");
    TempDir dir;
    makeFolder(dir / "src");
    writeFile(dir / "src/a", "first file's content");
    writeFile(dir / "src/b", "second file's content");
    if (existing) writeFile(dir / "p", "an earlier pack");
    EmptyTheOtherFile listener(dir / "src");
    Packer packer;
    EXPECT_EQ(packer.pack((dir / "src").c_str(), (dir / "p").c_str(), 1, &listener),
              Packer::kEmptyFile);
    EXPECT_EQ(std::string(packer.failedPath()), listener.emptied);
    if (existing) {
      EXPECT_EQ(readFile(dir / "p"), "an earlier pack");
    } else {
      EXPECT_FALSE(fileExists((dir / "p").c_str()));
    }
    EXPECT_FALSE(fileExists((dir / "p.zetpack-partial").c_str()));

    // Once it succeeds the pack takes the path's place.
    writeFile(listener.emptied, "content again");
    ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "p").c_str(), 1, nullptr), Packer::kPacked);
    EXPECT_EQ(listPack(readPack(dir / "p")).size(), 3u);
    EXPECT_FALSE(fileExists((dir / "p.zetpack-partial").c_str()));
  }
}

// Records how each file was stored.
class StorageRecorder : public Packer::PackListener {
 public:
  void onPackStart(std::uint32_t, std::uint64_t) override {}
  void onFilePacked(const char* name, std::uint32_t, std::uint32_t, Packer::Storage how) override {
    stored.emplace_back(name, how);
  }
  std::vector<std::pair<std::string, Packer::Storage>> stored;
};

TEST_F(PackerTest, IncompressibleFileIsStoredUncompressed) {
  TempDir dir;
  makeFolder(dir / "src");
  std::mt19937 random(11);
  // Over the 1 MiB first output limit, so that the encoder's limit is the
  // file's length plus 1,029 bytes, which random bytes exceed.
  std::string noise(1100 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  writeFile(dir / "src/noise", noise);
  writeFile(dir / "src/text", sampleText(5000, 4));
  LogCapture log({"LOG"});
  StorageRecorder listener;
  Packer packer;
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "p").c_str(), 1, &listener), Packer::kPacked);
  EXPECT_TRUE(
      log.contains("Unable to compress " + dir / "src/noise - 7. Writing file uncompressed\n"));
  std::sort(listener.stored.begin(), listener.stored.end());
  EXPECT_EQ(listener.stored, (std::vector<std::pair<std::string, Packer::Storage>>{
                                 {"noise", Packer::Storage::kUncompressed},
                                 {"text", Packer::Storage::kCompressed}}));
  const auto pack = readPack(dir / "p");
  const auto entries = listPack(pack);
  ASSERT_EQ(entries.size(), 3u);
  const auto noiseEntry = std::find_if(entries.begin(), entries.end(),
                                       [](const Listed& item) { return item.name == "noise"; });
  ASSERT_NE(noiseEntry, entries.end());
  EXPECT_EQ(noiseEntry->entry.flags, 0u);
  EXPECT_EQ(noiseEntry->entry.storedSize, noise.size());
  ASSERT_GE(pack.size(), noiseEntry->entry.dataOffset + noise.size());
  EXPECT_EQ(std::memcmp(noise.data(), pack.data() + noiseEntry->entry.dataOffset, noise.size()), 0);
}

TEST_F(PackerTest, WithoutCompressingEveryFileIsStoredAsItIs) {
  TempDir dir;
  makeTree(dir / "src");
  LogCapture log({"LOG"});
  Packer packer;
  packer.setCompressing(false);
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "p").c_str(), 4, nullptr), Packer::kPacked);
  EXPECT_FALSE(log.contains("Unable to compress"));
  const auto pack = readPack(dir / "p");
  for (const Listed& item : listPack(pack)) {
    if (item.entry.folder()) continue;
    EXPECT_EQ(item.entry.flags, 0u) << item.name;
    EXPECT_EQ(item.entry.storedSize, item.entry.size) << item.name;
    const std::string content = readFile(dir / "src" + "/" + item.name);
    EXPECT_EQ(std::memcmp(content.data(), pack.data() + item.entry.dataOffset, content.size()), 0)
        << item.name;
  }
  Packer unpacker;
  unpacker.setDestination((dir / "out").c_str());
  ASSERT_EQ(unpacker.unpack(nullptr, pack.size(), pack.data()), Packer::kUnpacked);
  expectSameTree(dir / "src", dir / "out");
}

TEST_F(PackerTest, FilesBelowTheThresholdAreStoredTheOthersCompressed) {
  TempDir dir;
  makeFolder(dir / "src");
  makeFolder(dir / "src/sub");
  writeFile(dir / "src/small.txt", sampleText(999, 1));
  writeFile(dir / "src/sub/edge.txt", sampleText(1000, 2));
  writeFile(dir / "src/large.txt", sampleText(20000, 3));
  LogCapture log({"LOG"});
  std::string packs[2];
  for (unsigned jobs : {1u, 4u}) {
    StorageRecorder listener;
    Packer packer;
    packer.setStoredBelow(1000);
    const std::string path = dir / ("p" + std::to_string(jobs));
    ASSERT_EQ(packer.pack((dir / "src").c_str(), path.c_str(), jobs, &listener), Packer::kPacked);
    std::sort(listener.stored.begin(), listener.stored.end());
    EXPECT_EQ(listener.stored, (std::vector<std::pair<std::string, Packer::Storage>>{
                                   {"large.txt", Packer::Storage::kCompressed},
                                   {"small.txt", Packer::Storage::kUncompressed},
                                   {"sub/edge.txt", Packer::Storage::kCompressed}}))
        << jobs;
    const auto pack = readPack(path);
    for (const Listed& item : listPack(pack)) {
      if (item.entry.folder()) continue;
      EXPECT_EQ(item.entry.compressed(), item.name != "small.txt") << item.name;
    }
    Packer unpacker;
    const std::string out = dir / ("out" + std::to_string(jobs));
    unpacker.setDestination(out.c_str());
    ASSERT_EQ(unpacker.unpack(nullptr, pack.size(), pack.data()), Packer::kUnpacked);
    for (const char* name : {"small.txt", "sub/edge.txt", "large.txt"}) {
      EXPECT_EQ(readFile(out + "/" + name), readFile(dir / "src" + "/" + name)) << name;
    }
    packs[jobs == 1 ? 0 : 1] = readFile(path);
  }
  EXPECT_EQ(packs[0], packs[1]);  // the same whatever the threads
  EXPECT_FALSE(log.contains("Unable to compress"));  // stored on purpose, not for a failure
}

TEST_F(PackerTest, PackInsideItsOwnSourceIsLeftOut) {
  TempDir dir;
  makeFolder(dir / "src");
  writeFile(dir / "src/a.txt", "content of a\n");
  Packer packer;
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "src/out.pack").c_str(), 1, nullptr),
            Packer::kPacked);
  const std::string first = readFile(dir / "src/out.pack");
  // Again, with the earlier pack now in the tree, named another way, and the
  // temporary file of a run that was killed half way.
  writeFile(dir / "src/out.pack.zetpack-partial", "left by a killed run");
  ASSERT_EQ(packer.pack((dir / "src").c_str(), (dir / "src/../src/out.pack").c_str(), 2, nullptr),
            Packer::kPacked);
  EXPECT_TRUE(readFile(dir / "src/out.pack") == first);
  EXPECT_EQ(listPack(toBytes(first)).size(), 2u);
  EXPECT_FALSE(fileExists((dir / "src/out.pack.zetpack-partial").c_str()));
}

TEST_F(PackerTest, ThreadCountDoesNotChangeThePack) {
  TempDir dir;
  makeFolder(dir / "src");
  // Over 1 MiB: once it is done, a single-thread run's work buffer is
  // larger, and the random files of 100 KB that come later in the walk are
  // stored compressed although their output is longer than length + 1,029.
  writeFile(dir / "src/larger.txt", sampleText(1200 * 1024, 9));
  std::mt19937 random(12);
  for (int i = 0; i < 5; ++i) {
    makeFolder(dir / ("src/many" + std::to_string(i)));
    std::string noise(100 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    writeFile(dir / ("src/many" + std::to_string(i) + "/noise"), noise);
  }
  for (int i = 0; i < 40; ++i) {
    writeFile(dir / ("src/many" + std::to_string(i % 5) + "/f" + std::to_string(i)),
              sampleText(100 + i * 397, 10 + i));
  }
  Packer one;
  ASSERT_EQ(one.pack((dir / "src").c_str(), (dir / "one").c_str(), 1, nullptr), Packer::kPacked);
  Packer several;
  ASSERT_EQ(several.pack((dir / "src").c_str(), (dir / "several").c_str(), 4, nullptr),
            Packer::kPacked);
  EXPECT_TRUE(readFile(dir / "one") == readFile(dir / "several"));
  EXPECT_GE(Packer::defaultJobCount(), 1u);
}

// What a run leaves in a Packer is its failure, nothing more: a pack made
// after packing a large file is the one a fresh Packer makes. (A work buffer
// kept from the large file would give the next run's random file, over
// 1 MiB, room enough to be stored compressed though longer than itself.)
TEST_F(PackerTest, AnEarlierRunDoesNotChangeThePack) {
  TempDir dir;
  makeFolder(dir / "large");
  writeFile(dir / "large/text", sampleText(3 * 1024 * 1024, 21));
  makeFolder(dir / "src");
  std::mt19937 random(22);
  std::string noise(1100 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  writeFile(dir / "src/noise", noise);
  writeFile(dir / "src/small", "a small file, so that two threads have work");
  for (const unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE(jobs);
    Packer used;
    ASSERT_EQ(used.pack((dir / "large").c_str(), (dir / "first").c_str(), jobs, nullptr),
              Packer::kPacked);
    ASSERT_EQ(used.pack((dir / "src").c_str(), (dir / "again").c_str(), jobs, nullptr),
              Packer::kPacked);
    Packer fresh;
    ASSERT_EQ(fresh.pack((dir / "src").c_str(), (dir / "fresh").c_str(), jobs, nullptr),
              Packer::kPacked);
    EXPECT_TRUE(readFile(dir / "again") == readFile(dir / "fresh"));
    const auto entries = listPack(readPack(dir / "fresh"));
    const auto noiseEntry = std::find_if(entries.begin(), entries.end(),
                                         [](const Listed& item) { return item.name == "noise"; });
    ASSERT_NE(noiseEntry, entries.end());
    EXPECT_EQ(noiseEntry->entry.flags, 0u);  // stored as it is
  }
}

// Runs out of memory once the first file is in the pack (in the listener,
// called where the writer goes on to the next file with workers busy).
class MemoryRunsOut : public Packer::PackListener {
 public:
  void onPackStart(std::uint32_t, std::uint64_t) override {}
  void onFilePacked(const char*, std::uint32_t, std::uint32_t, Packer::Storage) override {
    throw std::bad_alloc();
  }
};

// Every failure comes back as a result: nothing leaves pack as an
// exception, the workers are stopped, and the path keeps what it held.
TEST_F(PackerTest, MemoryThatRunsOutIsAResult) {
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    TempDir dir;
    makeFolder(dir / "src");
    for (int i = 0; i < 12; ++i) {
      writeFile(dir / ("src/f" + std::to_string(i)), sampleText(20000 + i * 1000, 30 + i));
    }
    writeFile(dir / "p", "an earlier pack");
    MemoryRunsOut listener;
    Packer packer;
    int result = -1;
    EXPECT_NO_THROW(result =
                        packer.pack((dir / "src").c_str(), (dir / "p").c_str(), jobs, &listener));
    EXPECT_EQ(result, Packer::kOutOfMemory);
    EXPECT_EQ(std::string(packer.failedPath()), dir / "p");
    EXPECT_EQ(readFile(dir / "p"), "an earlier pack");
    EXPECT_FALSE(fileExists((dir / "p.zetpack-partial").c_str()));
  }
}

// Names are compared as Windows compares them: letter case aside, beyond
// ASCII too, each character on its own.
TEST(PackerNames, FoldedCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"readme.txt", "README.TXT", true},
      {"\xC3\x89.txt", "\xC3\xA9.txt", true},                      // É, é
      {"\xC3\x85ngstr\xC3\xB6m", "\xC3\xA5NGSTR\xC3\x96M", true},  // Ångström
      {"\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\x90", true},              // Да, дА
      {"\xCE\xA3", "\xCF\x83", true},                              // Σ, σ
      {"a/B/c", "A/b/C", true},
      {"stra\xC3\x9F"
       "e",
       "strasse", false},  // ß is not ss
      {"e", "\xC3\xA9", false},
      {"a", "b", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(foldedNameCase(c.a) == foldedNameCase(c.b), c.same);
  }
  // Bytes that are not UTF-8 are compared as they are.
  EXPECT_EQ(foldedNameCase("a\xFF"
                           "b"),
            foldedNameCase("a\xFF"
                           "b"));
  EXPECT_NE(foldedNameCase("a\xFF"), foldedNameCase("a\xFE"));
}

}  // namespace
