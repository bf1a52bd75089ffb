#include "common/platform/filewriter.h"
#include "common/platform/paths.h"
#include "installer/folder_access.h"
#include "common/log.h"
#include "installer/install_journal.h"
#include "installer/installer_log.h"
#include "installer/install_procedure.h"
#include "installer/tests/memory_channel.h"
#include "installer/progress_monitor.h"
#include "installer/tests/shell_root.h"
#include "installer/tests/test_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Packs held in memory, folders under the test's own folder, and a record
// of the registration, shortcut and plug-in calls.
class FakeHost final : public InstallHost {
 public:
  explicit FakeHost(const TempDir& dir) : dir_(dir) {}

  void addPack(int id, std::vector<std::uint8_t> bytes) { packs_[id] = std::move(bytes); }
  void addUnloadablePack(int id, std::uint32_t size) { unloadable_[id] = size; }

  std::vector<PackResource> findPacks() override {
    std::vector<PackResource> list;
    for (auto& [id, bytes] : packs_) {
      list.push_back({&bytes, static_cast<std::uint32_t>(bytes.size()), id});
    }
    for (auto& [id, size] : unloadable_) list.push_back({nullptr, size, id});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return list;
  }
  const std::uint8_t* packBytes(const PackResource& pack) override {
    return pack.handle ? static_cast<const std::vector<std::uint8_t>*>(pack.handle)->data()
                       : nullptr;
  }
  Utf8Text shellDestination(int folderId, const char* name) override {
    return noShellFolders ? Utf8Text() : shellFolderPath(folderId, name);
  }
  Utf8Text temporaryDestination(const char* name) override {
    Utf8Text path;
    path.assign((dir_ / "Temp/" + name).c_str());
    return path;
  }
  bool createTemporaryFolder(const char* path) override {
    // Something that makes the folder again as soon as it is gone.
    if (temporaryTakenOver) createFolder(path);
    return createFolder(path);
  }
  void removeTemporaryFolder(const char* path) override { removeTree(path); }
  bool registerUninstall(RegistryRoot root, InstallContext&, UninstallManifest& manifest,
                         std::uint32_t estimatedKiB) override {
    roots.push_back(root);
    kib = estimatedKiB;
    if (!journalToRead.empty()) journalSeen = readFile(journalToRead);
    const bool ok = root == RegistryRoot::LocalMachine ? machineWritable : userWritable;
    if (ok) manifest.addLine("RK", root == RegistryRoot::LocalMachine ? "HKLM key" : "HKCU key");
    return ok;
  }
  void restoreRegistration(RegistryRoot root, InstallContext&) override {
    restored.push_back(root);
  }
  void removeOtherRegistration(RegistryRoot root, InstallContext&) override {
    othersRemoved.push_back(root);
  }
  void createShortcut(InstallContext&, UninstallManifest& manifest) override {
    ++shortcuts;
    if (!shortcutPath.empty()) writeFile(shortcutPath, "link");
    manifest.recordPath(nullptr,
                        shortcutPath.empty() ? "C:\\Desktop\\Zet Tool.lnk" : shortcutPath.c_str());
  }
  void runPostInstallPlugin(const char* temporaryFolder) override {
    pluginFolder = temporaryFolder;
    pluginSawItsFile = fileExists((std::string(temporaryFolder) + "/install-plugin.dll").c_str());
  }

  bool noShellFolders = false;  // the folders cannot be formed (too long)
  std::string shortcutPath;     // where the shortcut is recorded (a made-up path by default)
  std::string journalToRead;    // read when the registration's turn comes
  std::string journalSeen;
  bool temporaryTakenOver = false;
  bool machineWritable = true;
  bool userWritable = true;
  std::vector<RegistryRoot> roots;
  std::vector<RegistryRoot> restored;
  std::vector<RegistryRoot> othersRemoved;
  std::uint32_t kib = 0xFFFFFFFF;
  int shortcuts = 0;
  std::string pluginFolder;
  bool pluginSawItsFile = false;

 private:
  const TempDir& dir_;
  std::map<int, std::vector<std::uint8_t>> packs_;
  std::map<int, std::uint32_t> unloadable_;
};

// One install run in a folder of its own: settings, shell folders, a
// channel, and the install folder "<dir>/Apps/Zet Tool".
struct InstallRun {
  using Host = FakeHost;
  InstallRun() : shell(dir), settings(loadSettings(dir, sampleProperties())), host(dir) {
    makeFolder(dir / "Apps");
    makeFolder(dir / "Temp");
    install = dir / "Apps/Zet Tool";
  }
  // Under Wine the data folders are the prefix's own: leave none behind.
  ~InstallRun() {
    for (int id : {kShellFolderCommonAppData, kShellFolderLocalAppData, kShellFolderDocuments}) {
      removeTree(shellFolderPath(id, "ZetTool").c_str());
    }
    deleteFileUtf8(shellFolderPath(kShellFolderDesktop, "Zet Tool.lnk").c_str());
  }
  // One install with host, or with the given one (a later version).
  int go(bool is64, bool shortcut = false, FakeHost* other = nullptr) {
    SetupRequest request;
    request.is64 = is64;
    request.createDesktopShortcut = shortcut;
    request.installPath.assign(install.c_str());
    InstallContext context(*settings, pipe, request);
    return runInstall(context, other ? *other : host);
  }
  std::string manifestFile() const { return readFile(install + "/uninstall.info"); }

  TempDir dir;
  ShellRoot shell;
  std::unique_ptr<InstallSettings> settings;
  FakeHost host;
  MemoryChannel pipe;
  std::string install;
};

std::vector<std::uint8_t> programPack(const std::string& edition) {
  return buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", edition)});
}

TEST(RunInstall, InstallsTheChosenBuildAndRecordsWhatItMade) {
  for (const bool is64 : {false, true}) {
    SCOPED_TRACE(is64 ? "64-bit" : "32-bit");
    InstallRun run;
    run.host.addPack(1, programPack("32-bit build"));
    run.host.addPack(2, programPack("64-bit build"));
    run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "read me")}));
    run.host.addPack(4, buildTestPack({folderEntry(""), storedEntry("settings.ini", "[a]")}));
    run.host.addPack(5, buildTestPack({folderEntry(""), folderEntry("cache"),
                                       storedEntry("cache/seed.txt", "seed")}));
    run.host.addPack(
        6, buildTestPack({folderEntry(""), storedEntry("install-plugin.dll", "MZ plug-in")}));
    run.host.addPack(7, buildTestPack({folderEntry(""), storedEntry("example.txt", "example")}));
    // A temporary folder left by a failed run is removed first.
    makeFolder(run.dir / "Temp/ZetTool");
    writeFile(run.dir / "Temp/ZetTool/stale.txt", "left over");
    writeFile(run.dir / "uninstall.exe", "MZ uninstaller");
    CurrentFolder here(run.dir);

    ASSERT_EQ(run.go(is64, true), 0);

    EXPECT_EQ(readFile(run.install + "/bin/tool.exe"), is64 ? "64-bit build" : "32-bit build");
    EXPECT_EQ(readFile(run.install + "/readme.txt"), "read me");
    EXPECT_EQ(readFile(run.install + "/uninstall.exe"), "MZ uninstaller");
    const std::string common = shellFolderPath(kShellFolderCommonAppData, "ZetTool").c_str();
    const std::string local = shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str();
    const std::string documents = shellFolderPath(kShellFolderDocuments, "ZetTool").c_str();
    EXPECT_EQ(readFile(common + "/settings.ini"), "[a]");
    EXPECT_EQ(readFile(local + "/cache/seed.txt"), "seed");
    EXPECT_EQ(readFile(documents + "/example.txt"), "example");
    EXPECT_FALSE(fileExists((run.dir / "Temp/ZetTool").c_str())) << "temporary folder left behind";
    EXPECT_EQ(run.host.pluginFolder, run.dir / "Temp/ZetTool");
    EXPECT_TRUE(run.host.pluginSawItsFile) << "the plug-in runs before the temporary folder goes";
    EXPECT_EQ(run.host.shortcuts, 1);
    EXPECT_EQ(run.host.roots, std::vector<RegistryRoot>{RegistryRoot::LocalMachine});

    EXPECT_EQ(run.manifestFile(),
              "VERSION-1\n"
              "GUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\n"
              "PRODUCT ZetTool\n"
              "NAME Zet Tool\n"
              "PF \n"
              "PF bin\n"
              "PF bin/tool.exe\n"
              "PF readme.txt\n"
              "PD \n"
              "PD settings.ini\n"
              "UL \n"
              "UL cache\n"
              "UL cache/seed.txt\n"
              "UD \n"
              "UD example.txt\n"
              "PF uninstall.exe\n"
              "RK HKLM key\n"
              "AP C:/Desktop/Zet Tool.lnk\n"
              "PF uninstall.info\n");

    const auto& values = run.pipe.written();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100u);
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
      EXPECT_LT(values[i], 100u);
      if (i > 0) {
        EXPECT_LE(values[i - 1], values[i]);
      }
    }
    // Root and two entries for the program pack, root and one entry for
    // each of the others (the temporary pack included).
    EXPECT_EQ(values.size(), 3u + 2 + 2 + 3 + 2 + 2 + 1);
  }
}

TEST(RunInstall, SizesOfThePayloadGiveTotalEstimateAndRegisteredSize) {
  const std::vector<PackResource> packs = {
      {nullptr, 1293312, 1}, {nullptr, 1405588, 2}, {nullptr, 134892, 3}, {nullptr, 116, 5}};
  EXPECT_EQ(totalPackBytes(packs), 2833908u);
  EXPECT_EQ(estimatedPackBytes(packs, true), 1540596u);
  EXPECT_EQ(estimatedPackBytes(packs, false), 1293312u + 134892 + 116);
  EXPECT_EQ(estimatedPackBytes({{nullptr, 500, 6}, {nullptr, 70, 7}}, false), 70u);

  // The same payload through the procedure: bytes that are not a pack are
  // passed over, and the registration gets the estimate in KiB.
  InstallRun run;
  makeFolder(run.install);
  for (const auto& pack : packs) run.host.addPack(pack.id, std::vector<std::uint8_t>(pack.size, 0));
  ASSERT_EQ(run.go(true), 0);
  EXPECT_EQ(run.host.kib, 1504u);
  EXPECT_EQ(run.pipe.written(), std::vector<std::uint32_t>{100});
}

TEST(ProgressPercentage, RoundsDownWithoutOverflowAndStaysBelow100) {
  const struct {
    std::uint32_t done, total, percentage;
  } cases[] = {
      {0, 2833908, 0},
      {28339, 2833908, 0},
      {28340, 2833908, 1},
      {1416954, 2833908, 50},
      {2833907, 2833908, 99},
      {2833908, 2833908, 99},
      {4000000000u, 4200000000u, 95},
      {5, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressPercentage(c.done, c.total), c.percentage) << c.done << "/" << c.total;
  }
}

TEST(ProgressMonitor, AddsPositionsPerPackAndReportsEachOne) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  MemoryChannel pipe;
  SetupRequest request;
  request.installPath.assign("C:\\T");
  InstallContext context(*settings, pipe, request);
  UninstallManifest manifest(*settings, "C:\\T");
  ProgressMonitor monitor(manifest, context, 1000);
  monitor.startPack();
  monitor.onProgress(0, 400);
  monitor.onProgress(250, 400);
  monitor.onProgress(250, 400);
  monitor.startPack();
  monitor.onProgress(600, 600);
  EXPECT_EQ(monitor.doneBytes(), 850u);
  EXPECT_EQ(pipe.written(), (std::vector<std::uint32_t>{0, 25, 25, 85}));
  EXPECT_EQ(context.progress(), 85u);
}

// A failed attempt takes back what it made: its files and folders in every
// destination, its temporary folder; nothing is registered or recorded.
TEST(RunInstall, StopsAtTheFirstFailureAndTakesBackWhatItMade) {
  const std::vector<std::uint8_t> good =
      buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/a.txt", "a")});
  std::vector<std::uint8_t> damaged =
      buildTestPack({folderEntry(""), storedEntry("b.txt", "bbbb")});
  damaged[16] ^= 0xFF;  // the stored bytes no longer match their checksum
  const struct {
    const char* what;
    int failingId;
    std::vector<std::uint8_t> failing;
    int result;
  } cases[] = {
      {"unknown id 8", 8, good, 4},
      {"checksum mismatch", 7, damaged, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InstallRun run;
    LogCapture log({"ERR"});
    run.install = run.dir / "Apps/New Folder/Zet Tool";  // its parent is made too
    run.host.addPack(3, good);
    run.host.addPack(5, buildTestPack({folderEntry(""), storedEntry("seed.txt", "s")}));
    run.host.addPack(6, buildTestPack({folderEntry(""), storedEntry("install-plugin.dll", "MZ")}));
    run.host.addPack(c.failingId, c.failing);
    writeFile(run.dir / "uninstall.exe", "MZ uninstaller");
    CurrentFolder here(run.dir);
    EXPECT_EQ(run.go(false, true), c.result);
    EXPECT_FALSE(fileExists((run.dir / "Apps/New Folder").c_str()))
        << "nothing of the install folder stays";
    EXPECT_FALSE(fileExists(shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str()));
    EXPECT_FALSE(fileExists(shellFolderPath(kShellFolderDocuments, "ZetTool").c_str()));
    EXPECT_TRUE(run.host.roots.empty());
    EXPECT_EQ(run.host.shortcuts, 0);
    EXPECT_TRUE(run.host.pluginFolder.empty());
    EXPECT_FALSE(fileExists((run.dir / "Temp/ZetTool").c_str())) << "the temporary folder goes too";
    for (std::uint32_t v : run.pipe.written()) EXPECT_LT(v, 100u);
    if (c.result == 4) {
      EXPECT_TRUE(log.contains("Unknown resource type found\n"));
    }
  }
}

// Version 1 then version 2 of the same product: what version 2 dropped goes
// (files, then folders left empty, the shortcut it no longer makes), what
// it kept or added stays, and so does what is not the product's.
TEST(RunInstall, AnUpgradeLeavesExactlyTheNewVersion) {
  InstallRun run;
  writeFile(run.dir / "uninstall.exe", "MZ uninstaller");
  CurrentFolder here(run.dir);
  run.host.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "v1"),
                        storedEntry("bin/old.dll", "old"), folderEntry("plugins"),
                        storedEntry("plugins/p.dll", "p"), storedEntry("Readme.txt", "r1"),
                        storedEntry("\xC3\x9C.txt", "u1")}));
  run.host.addPack(5, buildTestPack({folderEntry(""), storedEntry("cache.bin", "c")}));
  const std::string linkPath = shellFolderPath(kShellFolderDesktop, "Zet Tool.lnk").c_str();
  run.host.shortcutPath = linkPath;
  writeFile(linkPath, "link");
  ASSERT_EQ(run.go(false, true), 0);
  const std::string local = shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str();
  ASSERT_EQ(readFile(local + "/cache.bin"), "c");
  writeFile(run.install + "/plugins/mine.txt", "the user's own");

  InstallRun::Host second(run.dir);
  second.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "v2"),
                        storedEntry("bin/new.dll", "new"), storedEntry("readme.txt", "r2"),
                        storedEntry("\xC3\xBC.txt", "u2")}));
  ASSERT_EQ(run.go(false, false, &second), 0);

  EXPECT_EQ(readFile(run.install + "/bin/tool.exe"), "v2");
  EXPECT_EQ(readFile(run.install + "/bin/new.dll"), "new");
  EXPECT_EQ(readFile(run.install + "/readme.txt"), "r2")
      << "another case of the same name is the same file";
  // "\xC3\x9C.txt" and "\xC3\xBC.txt" are one file on Windows: never removed.
  EXPECT_TRUE(fileExists((run.install + "/\xC3\x9C.txt").c_str()));
  EXPECT_FALSE(fileExists((run.install + "/bin/old.dll").c_str()));
  EXPECT_FALSE(fileExists((run.install + "/plugins/p.dll").c_str()));
  EXPECT_EQ(readFile(run.install + "/plugins/mine.txt"), "the user's own");
  EXPECT_FALSE(fileExists(local.c_str())) << "a destination the new version no longer has";
  EXPECT_FALSE(fileExists(linkPath.c_str()))
      << "the earlier shortcut, when the new install made none";
  EXPECT_FALSE(fileExists((run.install + "/" + kJournalFileName).c_str()));
  EXPECT_EQ(
      run.manifestFile(),
      "VERSION-1\nGUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\nPRODUCT ZetTool\nNAME Zet Tool\n"
      "PF \nPF bin\nPF bin/tool.exe\nPF bin/new.dll\nPF readme.txt\nPF \xC3\xBC.txt\n"
      "PF uninstall.exe\nRK HKLM key\nPF uninstall.info\n");
}

// A failed upgrade: what it replaced stays replaced, what it added goes, and
// the earlier version stays installed with its own manifest.
TEST(RunInstall, AFailedUpgradeLeavesTheEarlierVersionInstalled) {
  InstallRun run;
  writeFile(run.dir / "uninstall.exe", "MZ uninstaller");
  CurrentFolder here(run.dir);
  run.host.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "v1")}));
  ASSERT_EQ(run.go(false), 0);
  const std::string earlier = run.manifestFile();

  InstallRun::Host second(run.dir);
  second.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "v2"),
                        folderEntry("lib"), storedEntry("lib/added.dll", "added")}));
  std::vector<std::uint8_t> damaged =
      buildTestPack({folderEntry(""), storedEntry("data.txt", "dddd")});
  damaged[16] ^= 0xFF;
  second.addPack(5, damaged);
  EXPECT_EQ(run.go(false, false, &second), 3);

  EXPECT_EQ(readFile(run.install + "/bin/tool.exe"), "v2") << "replaced files stay replaced";
  EXPECT_FALSE(fileExists((run.install + "/lib").c_str()));
  EXPECT_FALSE(fileExists(shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str()));
  EXPECT_EQ(run.manifestFile(), earlier);
  EXPECT_TRUE(second.roots.empty()) << "the earlier registration stays as it was";
  EXPECT_FALSE(fileExists((run.install + "/" + kJournalFileName).c_str()));
}

// A finished installation that could not delete its journal (or was stopped
// right after its manifest) leaves one that names the installed paths. A
// later upgrade that fails must still leave the earlier version: those
// paths are the manifest's, not a stopped attempt's.
TEST(RunInstall, AJournalBesideTheManifestOfAFinishedInstallTakesNothingOfIt) {
  InstallRun run;
  run.host.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "v1"),
                        storedEntry("bin/keep.dll", "k")}));
  ASSERT_EQ(run.go(false), 0);
  const std::string earlier = run.manifestFile();
  // What that install's journal named, as it wrote it.
  writeFile(
      run.install + "/" + kJournalFileName,
      "VERSION-1\nGUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\nPRODUCT ZetTool\nNAME Zet Tool\n"
      "PF \nPF bin\nPF bin/tool.exe\nPF bin/keep.dll\n");

  InstallRun::Host second(run.dir);
  second.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/new.dll", "new")}));
  std::vector<std::uint8_t> failing =
      buildTestPack({folderEntry(""), storedEntry("data.txt", "dddd")});
  failing[16] ^= 0xFF;
  second.addPack(5, failing);
  EXPECT_EQ(run.go(false, false, &second), 3);

  EXPECT_EQ(readFile(run.install + "/bin/tool.exe"), "v1");
  EXPECT_EQ(readFile(run.install + "/bin/keep.dll"), "k");
  EXPECT_FALSE(fileExists((run.install + "/bin/new.dll").c_str()))
      << "what the failed attempt added goes";
  EXPECT_EQ(run.manifestFile(), earlier);
  EXPECT_FALSE(fileExists((run.install + "/" + kJournalFileName).c_str()));
}

// An earlier manifest of another product in the chosen folder: its files
// are not this product's to remove.
TEST(RunInstall, AnotherProductsFilesAreLeftAlone) {
  InstallRun run;
  makeFolder(run.install);
  makeFolder(run.install + "/other");
  writeFile(run.install + "/other/theirs.dll", "theirs");
  writeFile(run.install + "/uninstall.info",
            "VERSION-1\nGUID {OTHER}\nPRODUCT Other\nNAME Other\nPF other\nPF other/theirs.dll\n"
            "PF uninstall.info\n");
  run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "r")}));
  LogCapture log({"WARN"});
  ASSERT_EQ(run.go(false), 0);
  EXPECT_EQ(readFile(run.install + "/other/theirs.dll"), "theirs");
  EXPECT_TRUE(log.contains("Leaving the earlier manifest of another product alone"));
}

// An attempt that was killed leaves its journal, which names what it made
// before it made it. The next attempt takes it over: when it succeeds, what
// only the killed one had goes; when it fails, all of it goes.
TEST(RunInstall, TheJournalOfAKilledAttemptIsTakenOver) {
  const std::string journal =
      "VERSION-1\nGUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\nPRODUCT ZetTool\nNAME Zet Tool\n"
      "PF \nPF bin\nPF bin/tool.exe\nPF bin/half.dll\nPF plugins\nUL \nUL seed.txt\n";
  const auto killedState = [&](InstallRun& run) {
    makeFolder(run.install);
    makeFolder(run.install + "/bin");
    makeFolder(run.install + "/plugins");
    writeFile(run.install + "/bin/tool.exe", "half written");
    writeFile(run.install + "/bin/half.dll", "h");
    const std::string local = shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str();
    makeFolder(local);
    writeFile(local + "/seed.txt", "s");
    writeFile(run.install + "/" + kJournalFileName, journal);
  };
  {
    SCOPED_TRACE("the next attempt succeeds");
    InstallRun run;
    killedState(run);
    run.host.addPack(3, buildTestPack({folderEntry(""), folderEntry("bin"),
                                       storedEntry("bin/tool.exe", "tool")}));
    ASSERT_EQ(run.go(false), 0);
    EXPECT_EQ(readFile(run.install + "/bin/tool.exe"), "tool");
    EXPECT_FALSE(fileExists((run.install + "/bin/half.dll").c_str()));
    EXPECT_FALSE(fileExists((run.install + "/plugins").c_str()));
    EXPECT_FALSE(fileExists(shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str()));
    EXPECT_FALSE(fileExists((run.install + "/" + kJournalFileName).c_str()));
  }
  {
    SCOPED_TRACE("the next attempt fails too");
    InstallRun run;
    killedState(run);
    std::vector<std::uint8_t> damaged =
        buildTestPack({folderEntry(""), storedEntry("b.txt", "bbbb")});
    damaged[16] ^= 0xFF;
    run.host.addPack(3, damaged);
    EXPECT_EQ(run.go(false), 3);
    EXPECT_FALSE(fileExists(run.install.c_str()))
        << "the killed attempt had made the install folder";
    EXPECT_FALSE(fileExists(shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str()));
  }
}

// With a log file, the run says where it installs, each pack and file, and
// why it failed.
TEST(RunInstall, TheLogNamesTheLocationThePacksTheFilesAndTheReason) {
  InstallRun run;
  const std::string log = run.dir / "setup.log";
  ASSERT_TRUE(startInstallerLog(("/LOG=" + log).c_str()));
  run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "r")}));
  std::vector<std::uint8_t> damaged =
      buildTestPack({folderEntry(""), storedEntry("b.txt", "bbbb")});
  damaged[16] ^= 0xFF;
  run.host.addPack(7, damaged);
  EXPECT_EQ(run.go(false), 3);
  stopInstallerLog();
  Log::shutdown();
  const std::string text = readFile(log);
  const std::string documents = shellFolderPath(kShellFolderDocuments, "ZetTool").c_str();
  for (const std::string& line : std::vector<std::string>{
           "Installing Zet Tool into " + run.install + "\n",
           "Unpacking pack 3 into " + run.install + "\n",
           "Installed " + run.install + "/readme.txt\n",
           "Pack 7 failed at b.txt: a file does not match its checksum (a damaged payload)\n",
           "Removing what this installation made\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
  }
}

// The journal names, before a pack is unpacked, each of its paths that is
// not there yet, and nothing that an attempt replaces.
TEST(RunInstall, TheJournalIsWrittenBeforeThePacksAndNamesOnlyWhatIsNew) {
  InstallRun run;
  makeFolder(run.install);
  makeFolder(run.install + "/bin");
  writeFile(run.install + "/bin/tool.exe", "earlier");
  run.host.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "tool"),
                        folderEntry("lib"), storedEntry("lib/x.dll", "x")}));
  run.host.journalToRead = run.install + "/" + kJournalFileName;
  ASSERT_EQ(run.go(false), 0);
  EXPECT_EQ(
      run.host.journalSeen,
      "VERSION-1\nGUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\nPRODUCT ZetTool\nNAME Zet Tool\n"
      "PF lib\nPF lib/x.dll\n");
}

// A run that was stopped (installer killed) leaves folders behind; the
// unpacker does not report folders that exist already, yet they must be in
// the manifest of the next run, once each, as a fresh install has them.
TEST(RunInstall, FoldersLeftByAStoppedRunAreRecordedOnce) {
  InstallRun run;
  run.host.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "tool"),
                        storedEntry("readme.txt", "r")}));
  run.host.addPack(5,
                   buildTestPack({folderEntry(""), folderEntry("cache"), folderEntry("cache/deep"),
                                  storedEntry("cache/deep/seed.txt", "s")}));
  makeFolder(run.install);
  makeFolder(run.install + "/bin");
  const std::string local = shellFolderPath(kShellFolderLocalAppData, "ZetTool").c_str();
  makeFolder(local);
  makeFolder(local + "/cache");
  writeFile(run.dir / "uninstall.exe", "MZ uninstaller");
  CurrentFolder here(run.dir);
  ASSERT_EQ(run.go(false), 0);
  EXPECT_EQ(
      run.manifestFile(),
      "VERSION-1\nGUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\nPRODUCT ZetTool\nNAME Zet Tool\n"
      "PF \nPF bin\nPF bin/tool.exe\nPF readme.txt\n"
      "UL \nUL cache\nUL cache/deep\nUL cache/deep/seed.txt\n"
      "PF uninstall.exe\nRK HKLM key\nPF uninstall.info\n");
}

// The plug-in is loaded only from a temporary folder that this run made:
// a folder that is there again after the removal stops the install before
// anything is unpacked, and without a temporary pack nothing is loaded
// from a folder someone else may have filled.
TEST(RunInstall, PluginComesOnlyFromATemporaryFolderThisRunMade) {
  {
    InstallRun run;
    LogCapture log({"ERR"});
    run.host.temporaryTakenOver = true;
    run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "read me")}));
    run.host.addPack(6, buildTestPack({folderEntry(""), storedEntry("install-plugin.dll", "MZ")}));
    EXPECT_EQ(run.go(false, true), 1);
    EXPECT_FALSE(fileExists(run.install.c_str())) << "nothing is unpacked";
    EXPECT_TRUE(run.host.pluginFolder.empty());
    EXPECT_TRUE(run.host.roots.empty());
    EXPECT_EQ(run.host.shortcuts, 0);
    EXPECT_TRUE(run.pipe.written().empty());
    EXPECT_TRUE(
        log.contains("Unable to create the temporary folder " + (run.dir / "Temp/ZetTool") + "\n"));
  }
  {
    InstallRun run;
    run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "read me")}));
    // No temporary pack: no folder is made, so none is loaded from, whatever
    // may be planted at its path meanwhile.
    CurrentFolder here(run.dir);
    writeFile(run.dir / "uninstall.exe", "MZ uninstaller");
    ASSERT_EQ(run.go(false), 0);
    EXPECT_TRUE(run.host.pluginFolder.empty()) << "no temporary pack: no plug-in";
  }
}

TEST(TemporaryFolderAccess, AdministratorsOnlyWheneverTheTokenHasMoreThanTheUsersRights) {
  const struct {
    bool elevated;
    bool administrators;
    FolderAccess access;
  } cases[] = {
      {false, false, FolderAccess::UserDefault},  // a standard user, or an unelevated administrator
      {true, true, FolderAccess::AdministratorsOnly},   // elevated through the prompt
      {false, true, FolderAccess::AdministratorsOnly},  // an administrator without UAC, SYSTEM
      {true, false, FolderAccess::AdministratorsOnly},  // elevated without the group: fails safely
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.elevated) + std::to_string(c.administrators));
    EXPECT_EQ(temporaryFolderAccess({c.elevated, c.administrators}), c.access);
  }
}

TEST(RunInstall, PackWithoutADestinationIsNotUnpackedIntoTheCurrentFolder) {
  InstallRun run;
  run.host.noShellFolders = true;
  run.host.addPack(4, buildTestPack({folderEntry(""), storedEntry("settings.ini", "[a]")}));
  CurrentFolder here(run.dir);
  LogCapture log({"ERR"});
  EXPECT_EQ(run.go(false), 1);
  EXPECT_FALSE(fileExists((run.dir / "settings.ini").c_str()));
  EXPECT_TRUE(log.contains("No destination folder for resource 4\n"));
}

TEST(RunInstall, EmptyPayloadStillCompletesTheInstall) {
  InstallRun run;
  makeFolder(run.install);
  run.host.machineWritable = false;
  ASSERT_EQ(run.go(false), 0);
  EXPECT_EQ(run.pipe.written(), std::vector<std::uint32_t>{100});
  EXPECT_EQ(run.host.roots,
            (std::vector<RegistryRoot>{RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}));
  EXPECT_EQ(run.host.shortcuts, 0) << "no icon was asked for";
  EXPECT_EQ(
      run.manifestFile(),
      "VERSION-1\nGUID {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\nPRODUCT ZetTool\nNAME Zet Tool\n"
      "RK HKCU key\nPF uninstall.info\n");
}

// Once an install has succeeded, the product's key under the other root
// goes when it names this folder (the host's rule): the earlier version
// registered there would be listed beside the new one.
TEST(RunInstall, ASuccessfulInstallRemovesTheOtherRootsRegistrationOfItsFolder) {
  const struct {
    bool machineWritable, userWritable;
    std::vector<RegistryRoot> removedBeside;
  } cases[] = {
      {true, true, {RegistryRoot::LocalMachine}},
      {false, true, {RegistryRoot::CurrentUser}},
      {false, false, {}},  // not registered: nothing to stand beside
  };
  for (const auto& c : cases) {
    InstallRun run;
    run.host.machineWritable = c.machineWritable;
    run.host.userWritable = c.userWritable;
    run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "r")}));
    ASSERT_EQ(run.go(false), 0);
    EXPECT_EQ(run.host.othersRemoved, c.removedBeside);
    EXPECT_TRUE(run.host.restored.empty());
  }
}

TEST(RunInstall, UnregisteredInstallIsLoggedAndStillSucceeds) {
  InstallRun run;
  makeFolder(run.install);
  run.host.machineWritable = false;
  run.host.userWritable = false;
  run.host.addUnloadablePack(3, 4096);  // counts as unpacked, nothing written
  LogCapture log({"ERR"});
  ASSERT_EQ(run.go(false), 0);
  EXPECT_TRUE(log.contains("Unable to create install registry settings.\n"));
  EXPECT_EQ(run.host.kib, 4u);
  EXPECT_EQ(run.pipe.written(), std::vector<std::uint32_t>{100});
}

// An install whose manifest cannot be written puts the registration back as
// it found it (none for a fresh install, the earlier version's values for
// an upgrade); a fresh install takes back its shortcut as well, an upgrade
// keeps it for the earlier version, which stays installed.
TEST(RunInstall, AnInstallThatFailsAtTheManifestPutsBackItsRegistration) {
  for (const bool upgrade : {false, true}) {
    SCOPED_TRACE(upgrade ? "upgrade" : "fresh");
    InstallRun run;
    run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "r")}));
    const std::string linkPath = shellFolderPath(kShellFolderDesktop, "Zet Tool.lnk").c_str();
    run.host.shortcutPath = linkPath;
    if (upgrade) {
      ASSERT_EQ(run.go(false, true), 0);
    }
    if (!upgrade) makeFolder(run.install);
    makeFolder(run.install + "/uninstall.info.new");
    run.host.machineWritable = false;  // registered under the user's part this time
    run.host.othersRemoved.clear();
    EXPECT_THROW(run.go(false, true), FileWriter::open_error);
    EXPECT_EQ(run.host.restored, std::vector<RegistryRoot>{RegistryRoot::CurrentUser});
    EXPECT_TRUE(run.host.othersRemoved.empty()) << "nothing of the earlier version goes";
    if (upgrade) {
      EXPECT_TRUE(fileExists(linkPath.c_str()));
      EXPECT_EQ(readFile(run.install + "/readme.txt"), "r") << "the earlier version's file";
    } else {
      EXPECT_FALSE(fileExists(linkPath.c_str()));
    }
    removeEmptyFolder((run.install + "/uninstall.info.new").c_str());
  }
}

TEST(RunInstall, ManifestThatCannotBeCreatedLeavesTheProcedure) {
  InstallRun run;
  makeFolder(run.install);
  makeFolder(run.install + "/uninstall.info.new");  // where the manifest is written first
  run.host.addPack(3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "r")}));
  EXPECT_THROW(run.go(false), FileWriter::open_error);
  for (std::uint32_t v : run.pipe.written())
    EXPECT_LT(v, 100u) << "100 is sent only after the manifest";
  EXPECT_FALSE(fileExists((run.install + "/readme.txt").c_str())) << "taken back";
  removeEmptyFolder((run.install + "/uninstall.info.new").c_str());
}

}  // namespace
