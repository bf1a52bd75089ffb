/*
 * Tests the uninstaller against real files in a temporary folder, with the registry replaced by a
 * recorder. Each test writes a manifest, lets readManifest turn it into lists of paths and keys,
 * and checks those lists or runs the deletion steps on them. The steps come in the order files,
 * directories, registry keys, because folders can go only when they are empty. Captured log
 * messages serve as evidence too: they show which lines were refused and in what order folders
 * were tried. The later tests add a prepared tree of listed and unlisted things to show what must
 * survive.
 */
#include "uninstall/uninstaller.h"

#include "common/file.h"
#include "common/manifest_format.h"
#include "common/platform/paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the calls in order and touches no registry. The prefixes are "CU " and "LM ", unlike the
// "HKCU " and "HKLM " of the manifest and the log, so expected values for calls must be written in
// the short form.
class RecordingRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root root, const WideChar* path) override {
    calls.push_back(std::string(root == Root::kCurrentUser ? "CU " : "LM ") + toUtf8(path).c_str());
  }
  std::vector<std::string> calls;
};

// Turns the copies into std::string so that whole lists compare by content and a failed check
// prints readable text.
std::vector<std::string> strings(const std::vector<TextCopy>& texts) {
  std::vector<std::string> out;
  for (const TextCopy& t : texts) out.emplace_back(t.c_str());
  return out;
}

// Gives -1 for an absent item. That is smaller than every real index, so a caller that compares
// orders must first rule it out.
std::ptrdiff_t indexOf(const std::vector<std::string>& list, const std::string& item) {
  const auto at = std::find(list.begin(), list.end(), item);
  return at == list.end() ? -1 : at - list.begin();
}

// An install folder of its own with a manifest written from a text.
class UninstallerTest : public ::testing::Test {
 protected:
  void writeManifest(const std::string& bytes) { writeFile(dir / "uninstall.info", bytes); }
  // in("") gives the folder with a slash at its end, which is just how the line "PF " is listed.
  // Comparing with dir.path() instead would fail.
  std::string in(const std::string& relative) const { return dir.path() + "/" + relative; }

  TempDir dir;
  RecordingRegistry registry;
};

TEST_F(UninstallerTest, ReadsTheManifestByTheLineRules) {
  const std::string local = shellFolderPath(kShellFolderLocalAppData, "Demo").c_str();
  const std::string common = shellFolderPath(kShellFolderCommonAppData, "Demo").c_str();
  const std::string documents = shellFolderPath(kShellFolderDocuments, "Demo").c_str();
  const std::string shortcut = shellFolderPath(kShellFolderDesktop, "My Tool.lnk").c_str();
  const std::string key = std::string(kUninstallKeyParent) + "\\{1234}";
  // An empty base would turn the expected values into paths such as "/cache/data.bin", so the test
  // stops here when the platform gives no folder.
  ASSERT_FALSE(local.empty());
  ASSERT_FALSE(shortcut.empty());
  const struct {
    const char* what;
    std::string manifest;
    std::vector<std::string> files;  // "@/" stands for the install folder
    std::vector<std::string> keys;
    std::string displayName;
  } cases[] = {
      {"empty file", "", {}, {}, "this program"},
      {"header only", "VERSION-1\n", {}, {}, "this program"},
      {"as the installer writes it",
       "VERSION-1\nGUID {1234}\nPRODUCT Demo\nNAME My Tool\nPF \nPF bin\nPF bin/tool.exe\n"
       "PF uninstall.exe\nRK HKLM " +
           key + "\nAP " + shortcut + "\nPF uninstall.info\n",
       {"@/", "@/bin", "@/bin/tool.exe", "@/uninstall.exe", shortcut, "@/uninstall.info"},
       {"HKLM " + key},
       "My Tool"},
      {"CR LF line ends", "VERSION-1\r\nNAME T\r\nPF a\r\n", {"@/a"}, {}, "T"},
      {"NAME without a blank", "VERSION-1\nNAME\n", {}, {}, ""},
      {"a key without a blank has an empty value", "VERSION-1\nPF\n", {"@/"}, {}, "this program"},
      {"values keep their blanks", "VERSION-1\nPF a b/ c \nNAME  two\n", {"@/a b/ c "}, {}, " two"},
      {"unknown and miscased keys", "VERSION-1\nNA x\nXX y\npf z\nPF\tw\n", {}, {}, "this program"},
      {"last line without its line end", "VERSION-1\nPF last", {"@/last"}, {}, "this program"},
      {"shell locations before PRODUCT are ignored",
       "VERSION-1\nUL early\nPD early\nUD early\nPRODUCT Demo\nUL cache/data.bin\nPD shared\n"
       "UD notes.txt\n",
       {local + "/cache/data.bin", common + "/shared", documents + "/notes.txt"},
       {},
       "this program"},
      {"a second PRODUCT keeps the bases",
       "VERSION-1\nPRODUCT Demo\nPRODUCT Other\nUL x\n",
       {local + "/x"},
       {},
       "this program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeManifest(c.manifest);
    Uninstaller uninstaller(dir.path().c_str(), registry);
    // An empty file passes here without an exception and lists nothing, whereas a first line that
    // is present but wrong throws version_error in a later test.
    ASSERT_NO_THROW(uninstaller.readManifest());
    std::vector<std::string> expected;
    // "@/bin" becomes the folder, a slash and "bin"; "@/" alone becomes the folder with its slash.
    // Paths under the shell folders do not start with "@/" and are taken as they are.
    for (const std::string& f : c.files)
      expected.push_back(f.compare(0, 2, "@/") == 0 ? in(f.substr(2)) : f);
    EXPECT_EQ(strings(uninstaller.files()), expected);
    EXPECT_EQ(strings(uninstaller.registryKeys()), c.keys);
    // Without a NAME line the name is "this program", but a NAME line with no value makes it
    // empty: the default stands for a missing line, not for an empty value.
    EXPECT_EQ(std::string(uninstaller.displayName()), c.displayName);
  }
}

TEST_F(UninstallerTest, KeepsGuidAndProduct) {
  writeManifest("VERSION-1\nGUID {g}\nPRODUCT Demo\n");
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();
  EXPECT_STREQ(uninstaller.guid(), "{g}");
  EXPECT_STREQ(uninstaller.product(), "Demo");
  EXPECT_EQ(std::string(uninstaller.manifestPath().c_str()), in("uninstall.info"));
}

// The version line must match to the byte and must have its line end: "VERSION-1" alone is
// refused, as is one with a blank after it. Only later lines may lack the line end at the end of
// the file.
TEST_F(UninstallerTest, RejectsAWrongVersionLineAndAMissingManifest) {
  for (const char* manifest :
       {"VERSION-1", "VERSION-2\nPF a\n", "VERSION-1 \nPF a\n", "version-1\n", "\nVERSION-1\n"}) {
    SCOPED_TRACE(manifest);
    writeManifest(manifest);
    Uninstaller uninstaller(dir.path().c_str(), registry);
    EXPECT_THROW(uninstaller.readManifest(), Uninstaller::version_error);
    // The "PF a" that follows a wrong version must not be listed, so a caller that catches the
    // exception holds no paths to delete.
    EXPECT_TRUE(uninstaller.files().empty());
  }
  Uninstaller missing((dir / "nowhere").c_str(), registry);
  EXPECT_THROW(missing.readManifest(), File::open_error);
  // No folder at all: never the manifest at the root of the current drive.
  Uninstaller none("", registry);
  EXPECT_TRUE(none.manifestPath().empty());
  EXPECT_THROW(none.readManifest(), File::open_error);
  // "/uninstall.info" has 15 bytes, so the folder gets 1024 - 15 + 1 = 1010 and the full path
  // would have 1025, one more than 1,024. The path is then left empty rather than cut, since a cut
  // one would name another file.
  const std::string tooLong(1024 - std::string("/uninstall.info").size() + 1, 'x');
  Uninstaller overlong(tooLong.c_str(), registry);
  EXPECT_TRUE(overlong.manifestPath().empty());
  EXPECT_THROW(overlong.readManifest(), File::open_error);
}

// Four lines are bad or near bad ones and must leave no path: one longer than a read piece, one
// whose full path is too long, and one of 3,000 characters. The good lines between and after them
// show that reading finds the start of the next line again.
TEST_F(UninstallerTest, SkipsLinesAndPathsThatWouldBeCut) {
  LogCapture log({"WARN"});
  // A line longer than one piece: neither its head nor its tail, which here
  // starts like a line of its own, may become a path.
  const std::string head = "PF " + std::string(File::kLineCapacity - 1 - 3, 'a');
  // A line that fits, but whose full path would pass 1,024 bytes.
  const std::string longPath = "PF " + std::string(1024 - dir.path().size(), 'b');
  const std::string key = "HKLM " + std::string(kUninstallKeyParent) + "\\{G}";
  // The head fills File::kLineCapacity - 1 characters, so the piece read next would begin exactly
  // at "PF victim". A reader that took each piece for a line would list victim for deletion.
  writeManifest("VERSION-1\nGUID {G}\n" + head + "PF victim\n" + longPath + "\nPF keep\n" + "PF " +
                std::string(3000, 'c') + "\nRK " + key + "\n");
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();
  EXPECT_EQ(strings(uninstaller.files()), std::vector<std::string>{in("keep")});
  EXPECT_EQ(strings(uninstaller.registryKeys()), std::vector<std::string>{key});
  EXPECT_TRUE(log.contains("Skipping an over-long manifest line.\n"));
  EXPECT_TRUE(log.contains("Skipping a manifest path that is too long.\n"));
}

// A zero byte makes a line look shorter than it is to code that measures it as a C string. It must
// not be mistaken for a line that goes on in the next piece, or "PF keep" would be dropped as its
// tail.
TEST_F(UninstallerTest, ALineWithAZeroByteNeitherCountsNorSwallowsTheNext) {
  LogCapture log({"WARN"});
  // The damaged line is whole (it ends in its line end); only its own text
  // is unusable, and the text before the zero must not become a path.
  writeManifest(std::string("VERSION-1\nPF a\0b\nPF keep\n", 25));
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();
  EXPECT_EQ(strings(uninstaller.files()), std::vector<std::string>{in("keep")});
  EXPECT_TRUE(log.contains("Skipping a manifest line that holds a zero byte.\n"));
  EXPECT_FALSE(log.contains("Skipping an over-long manifest line.\n"));
}

// The tree: a/b/f1, a/f2, keep/extra (not listed), top.txt, empty/, c/d/
// (neither listed), the manifest itself.
class DeletionTest : public UninstallerTest {
 protected:
  // Parents are made before what lies in them. No manifest is written here: each test writes its
  // own, and the journal test calls this again for a fresh tree.
  void SetUp() override {
    makeFolder(in("a"));
    makeFolder(in("a/b"));
    writeFile(in("a/b/f1"), "1");
    writeFile(in("a/f2"), "2");
    makeFolder(in("keep"));
    writeFile(in("keep/extra"), "3");
    writeFile(in("top.txt"), "4");
    makeFolder(in("empty"));
    makeFolder(in("c"));
    makeFolder(in("c/d"));
  }
};

// Step 1 is checked on its own first: it removes listed files and those listed folders that are
// then empty. Listing missing.txt, which does not exist, does no harm. Step 2 then takes the empty
// folders that no line names.
TEST_F(DeletionTest, RemovesListedThingsDeepestFirstAndKeepsWhatIsNotListed) {
  writeManifest(
      "VERSION-1\nPF \nPF a\nPF a/b\nPF a/b/f1\nPF a/f2\nPF keep\nPF top.txt\nPF missing.txt\n"
      "PF uninstall.info\n");
  LogCapture log({"LOG"});
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();

  uninstaller.deleteFiles();
  for (const char* gone : {"a", "a/b", "a/f2", "top.txt", "uninstall.info"})
    EXPECT_FALSE(fileExists(in(gone).c_str())) << gone;
  // The folder keep is listed but holds an unlisted file, so it stays. The folders empty and c/d
  // are empty but unlisted, so step 1 leaves them to step 2.
  for (const char* kept : {"keep/extra", "empty", "c/d"})
    EXPECT_TRUE(fileExists(in(kept).c_str())) << kept;
  const auto& messages = log.messages();
  const auto ab = indexOf(messages, "About to delete: " + in("a/b") + "\n");
  const auto a = indexOf(messages, "About to delete: " + in("a") + "\n");
  const auto root = indexOf(messages, "About to delete: " + in("") + "\n");
  // A missing message would give -1 and pass the comparison below, hence this check first.
  ASSERT_GE(ab, 0);
  EXPECT_LT(ab, a);
  EXPECT_LT(a, root);
  // The four are the install folder, a, a/b and keep. The line for keep is written although the
  // folder cannot be removed, since it announces the attempt.
  EXPECT_EQ(messages.size(), 4u) << "one line per listed folder, none for files";

  // c holds only c/d, so it can go only after c/d has gone: the sweep works from the inside out.
  uninstaller.deleteDirectories();
  EXPECT_FALSE(fileExists(in("empty").c_str()));
  EXPECT_FALSE(fileExists(in("c").c_str()));
  EXPECT_TRUE(fileExists(in("keep/extra").c_str()));
  EXPECT_TRUE(fileExists(dir.path().c_str())) << "the install folder keeps the unlisted file";
  EXPECT_EQ(messages.size(), 4u) << "step 2 writes no log line";
}

// A folder inside another has the longer path, so sorting by length empties parents first. Listed
// as q, p/r1, p, q/r2, p/r1/s, the lengths after the install folder are 1, 4, 1, 4 and 6; that
// gives p/r1/s, then p/r1 before q/r2, then q before p, each pair in its listed order.
TEST_F(UninstallerTest, RemovesFoldersLongestPathFirstAndEqualLengthsInTheirListedOrder) {
  for (const char* folder : {"p", "q", "p/r1", "q/r2", "p/r1/s"}) makeFolder(in(folder));
  writeManifest("VERSION-1\nPF q\nPF p/r1\nPF p\nPF q/r2\nPF p/r1/s\n");
  LogCapture log({"LOG"});
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();
  uninstaller.deleteFiles();
  std::vector<std::string> expected;
  for (const char* folder : {"p/r1/s", "p/r1", "q/r2", "q", "p"}) {
    expected.push_back("About to delete: " + in(folder) + "\n");
  }
  EXPECT_EQ(log.messages(), expected);
}

// Here keep/extra is listed as well, so no file holds the install folder back. With no RK line the
// last step has nothing to pass to the deleter.
TEST_F(DeletionTest, EverythingListedLeavesNoInstallFolder) {
  writeManifest(
      "VERSION-1\nPF \nPF a\nPF a/b\nPF a/b/f1\nPF a/f2\nPF keep\nPF keep/extra\n"
      "PF top.txt\nPF uninstall.info\n");
  const std::string folder = dir.path();
  Uninstaller uninstaller(folder.c_str(), registry);
  uninstaller.readManifest();
  uninstaller.deleteFiles();
  uninstaller.deleteDirectories();
  uninstaller.deleteRegistryKeys();
  EXPECT_FALSE(fileExists(folder.c_str()));
  EXPECT_TRUE(registry.calls.empty());
}

// A journal beside the manifest: an installation attempt that was stopped
// (an upgrade's new files) or a finished one that could not delete it. Of
// the manifest's product, what it names goes with the rest, and so does the
// journal; of another product, or unreadable, it and its files stay.
TEST_F(DeletionTest, AJournalBesideTheManifestGoesWithWhatItNamesWhenItIsOfTheProduct) {
  // The manifest leaves out a/b and a/b/f1, so only a journal that is taken can make them go. It
  // shares top.txt with the first journal, to show that a path from both is listed once.
  const std::string manifest =
      "VERSION-1\nGUID {G}\nPRODUCT Demo\nPF \nPF a\nPF a/f2\nPF top.txt\nPF uninstall.info\n";
  const struct {
    const char* what;
    std::string journal;
    bool taken;
  } cases[] = {
      {"of the product", "VERSION-1\nGUID {G}\nPRODUCT Demo\nPF a\nPF a/b\nPF a/b/f1\nPF top.txt\n",
       true},
      {"of another product", "VERSION-1\nGUID {H}\nPRODUCT Demo\nPF a\nPF a/b\nPF a/b/f1\n", false},
      {"unreadable", "VERSION-2\nGUID {G}\nPF a/b/f1\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has already built the tree for the first case. The clean-up at the end of each
    // round takes it away, so later rounds must build it again.
    if (&c != &cases[0]) SetUp();  // the tree again
    writeManifest(manifest);
    writeFile(in(kJournalFileName), c.journal);
    LogCapture log({"WARN"});
    Uninstaller uninstaller(dir.path().c_str(), registry);
    uninstaller.readManifest();
    const std::vector<std::string> files = strings(uninstaller.files());
    EXPECT_EQ(std::count(files.begin(), files.end(), in("top.txt")), 1)
        << "a path named twice is listed once";
    uninstaller.deleteFiles();
    uninstaller.deleteDirectories();
    EXPECT_FALSE(fileExists(in("a/f2").c_str()));
    // In the cases not taken, a/f2 goes by the manifest while a/b/f1 stays. A refused journal
    // therefore does not stop the uninstall; it only adds nothing to it.
    EXPECT_EQ(fileExists(in("a/b/f1").c_str()), !c.taken);
    EXPECT_EQ(fileExists(in(kJournalFileName).c_str()), !c.taken);
    // A warning is expected exactly when the journal is left alone, so the user's log says why
    // files stay.
    EXPECT_EQ(log.messages().empty(), c.taken);
    EXPECT_TRUE(fileExists(in("keep/extra").c_str()));
    for (const char* name :
         {"a", "keep", "empty", "c", "top.txt", "uninstall.info", kJournalFileName})
      removeTree(in(name).c_str());
  }
}

// An empty manifest is read without an exception and protects nothing but files: step 2 still
// removes empty folders. Even uninstall.info stays, as no line lists it.
TEST_F(DeletionTest, AnEmptyManifestRemovesOnlyEmptyFolders) {
  writeManifest("");
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();
  uninstaller.deleteFiles();
  uninstaller.deleteDirectories();
  EXPECT_FALSE(fileExists(in("empty").c_str()));
  EXPECT_FALSE(fileExists(in("c").c_str()));
  for (const char* kept : {"a/b/f1", "a/f2", "keep/extra", "top.txt", "uninstall.info"})
    EXPECT_TRUE(fileExists(in(kept).c_str())) << kept;
}

TEST_F(UninstallerTest, SkipsEveryLineThatNoInstallationWrites) {
  const std::string shortcut = shellFolderPath(kShellFolderDesktop, "My Tool.lnk").c_str();
  const std::string common = shellFolderPath(kShellFolderCommonDesktop, "All.lnk").c_str();
  const std::string desktopFile = shellFolderPath(kShellFolderDesktop, "notes.txt").c_str();
  const std::string key = std::string(kUninstallKeyParent) + "\\{G}";
  // The order matters. The first RK line is refused because no GUID has been read, and UL early
  // because no product has. The two refused PRODUCT values must not use up the place of the first
  // product, so PRODUCT Demo still sets the bases. The checks below pick lines by index, so a new
  // line belongs at the end.
  const std::string lines[] = {
      "RK HKLM " + key,  // before the GUID is known
      "GUID {G}",
      "PRODUCT ..",  // would make the shell bases their parents
      "PRODUCT ",
      "UL early",  // no base yet
      "PRODUCT Demo",   "PF ../outside.txt",         "PF bin/../../outside.txt",
      "PF /etc/passwd", "PF C:/Windows/x.dll",       "PF ok.txt",
      "PD ..\\shared",  "UL cache/data.bin",         "UD x:stream",
      "AP /etc/passwd", "AP " + desktopFile,         "AP " + shortcut,
      "AP " + common,   "RK HKLM SOFTWARE\\Classes", "RK HKLM " + key + "\\Sub",
      "RK HKCU " + key,
  };
  std::string manifest = "VERSION-1\n";
  for (const std::string& line : lines) manifest += line + "\n";
  writeManifest(manifest);
  LogCapture log({"WARN"});
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();

  EXPECT_STREQ(uninstaller.product(), "Demo");
  const std::string local = shellFolderPath(kShellFolderLocalAppData, "Demo").c_str();
  // Of the AP lines only the two .lnk files on the user's and the common desktop are taken;
  // notes.txt on the same desktop is refused.
  EXPECT_EQ(strings(uninstaller.files()),
            (std::vector<std::string>{in("ok.txt"), local + "/cache/data.bin", shortcut, common}));
  // A key must be the uninstall key with the manifest's own GUID and nothing after it, under
  // either root: "\\Sub" and SOFTWARE\\Classes are refused, HKCU is not.
  EXPECT_EQ(strings(uninstaller.registryKeys()), std::vector<std::string>{"HKCU " + key});
  for (const std::string& skipped :
       {lines[0], lines[2], lines[6], lines[7], lines[8], lines[9], lines[11], lines[13], lines[14],
        lines[15], lines[18], lines[19]}) {
    const std::size_t blank = skipped.find(' ');
    EXPECT_TRUE(log.contains("Skipping a manifest line that no installation writes: " +
                             skipped.substr(0, blank) + " " + skipped.substr(blank + 1) + "\n"))
        << skipped;
  }
  EXPECT_TRUE(log.contains("no installation writes: PRODUCT \n"));
  EXPECT_FALSE(log.contains("UL early")) << "a line without its base is ignored, not skipped";
}

// Keys go in the order they are listed, not sorted as folders are. The log shows each root as the
// manifest writes it, while the recorder uses its short form.
TEST_F(UninstallerTest, DeletesTheListedRegistryKeysAnnouncingEach) {
  const std::string key = std::string(kUninstallKeyParent) + "\\{G}";
  writeManifest("VERSION-1\nGUID {G}\nRK HKLM " + key + "\nRK HKCU " + key + "\n");
  LogCapture log({"LOG"});
  Uninstaller uninstaller(dir.path().c_str(), registry);
  uninstaller.readManifest();
  uninstaller.deleteRegistryKeys();
  EXPECT_EQ(registry.calls, (std::vector<std::string>{"LM " + key, "CU " + key}));
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"About to delete registry key: HKLM " + key + "\n",
                                      "About to delete registry key: HKCU " + key + "\n"}));
}

}  // namespace
