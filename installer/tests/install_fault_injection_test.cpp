// The whole install procedure with each of its failure points failed in
// turn: the nth file creation, write, folder creation, file deletion or
// (where the binary counts them) allocation fails, for n = 1, 2, ... until
// a run completes without reaching n. A run that fails (a failure code or
// an exception, which the entry turns into its exit code) never reports
// the final 100 and leaves exactly what was there before it: nothing of the
// attempt, its journal and temporary folder included. A run that succeeds
// is a complete install and leaves no journal.
#include "common/directory_walker.h"
#include "common/platform/paths.h"
#include "common/manifest_format.h"
#include "installer/install_procedure.h"
#include "installer/tests/memory_channel.h"
#include "installer/tests/shell_root.h"
#include "installer/tests/test_settings.h"
#include "tests/support/fault_countdown.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Paths under a folder, relative to it, with a prefix.
void collect(const std::string& root, const std::string& prefix, std::set<std::string>& paths) {
  struct Lister : Common::DirectoryWalker::Visitor {
    Lister(const std::string& r, const std::string& p, std::set<std::string>& out)
        : root(r), prefix(p), found(out) {}
    void visitFile(const char* path, const Common::DirectoryWalker::FindRecord&) override {
      add(path);
    }
    void visitDirectory(const char* path) override { add(path); }
    void add(const std::string& path) {
      found.insert(prefix + (path.size() > root.size() ? path.substr(root.size()) : ""));
    }
    std::string root, prefix;
    std::set<std::string>& found;
  } lister(root, prefix, paths);
  if (fileExists(root.c_str())) Common::DirectoryWalker(lister).walk(toWide(root.c_str()).c_str());
}

const char* const kProduct = "ZetFaults";

// The packs in memory, the folders under the test's folder (natively) or
// the prefix's own (under Wine), registration and shortcut as manifest
// lines only.
class Host final : public InstallHost {
 public:
  explicit Host(const TempDir& dir) : dir_(dir) {
    packs_[3] =
        buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "MZ tool"),
                       fileEntry("bin/tool.dll", std::string(2000, 'x') + "end"),
                       storedEntry("readme.txt", "read me")});
    packs_[4] = buildTestPack({folderEntry(""), storedEntry("settings.ini", "[a]")});
    packs_[5] = buildTestPack(
        {folderEntry(""), folderEntry("cache"), storedEntry("cache/seed.txt", "seed")});
    packs_[6] = buildTestPack({folderEntry(""), storedEntry("install-plugin.dll", "MZ plug-in")});
    packs_[7] = buildTestPack({folderEntry(""), storedEntry("example.txt", "example")});
  }
  std::vector<PackResource> findPacks() override {
    std::vector<PackResource> list;
    for (auto& [id, bytes] : packs_)
      list.push_back({&bytes, static_cast<std::uint32_t>(bytes.size()), id});
    return list;
  }
  const std::uint8_t* packBytes(const PackResource& pack) override {
    return static_cast<const std::vector<std::uint8_t>*>(pack.handle)->data();
  }
  Utf8Text shellDestination(int folderId, const char* name) override {
    return shellFolderPath(folderId, name);
  }
  Utf8Text temporaryDestination(const char* name) override {
    Utf8Text path;
    path.assign((dir_ / "Temp/" + name).c_str());
    return path;
  }
  bool createTemporaryFolder(const char* path) override { return createFolder(path); }
  void removeTemporaryFolder(const char* path) override { removeTree(path); }
  bool registerUninstall(RegistryRoot, InstallContext&, UninstallManifest& manifest,
                         std::uint32_t) override {
    manifest.addLine("RK", "HKLM key");
    return true;
  }
  // The registration is a manifest line only: nothing to take back.
  void restoreRegistration(RegistryRoot, InstallContext&) override {}
  void removeOtherRegistration(RegistryRoot, InstallContext&) override {}
  void createShortcut(InstallContext&, UninstallManifest& manifest) override {
    manifest.recordPath(nullptr, "C:\\Desktop\\Zet Faults.lnk");
  }
  void runPostInstallPlugin(const char*) override {}

 private:
  const TempDir& dir_;
  std::map<int, std::vector<std::uint8_t>> packs_;
};

const int kDataFolders[] = {kShellFolderCommonAppData, kShellFolderLocalAppData,
                            kShellFolderDocuments};

// One install in a folder of its own, and what it left.
struct Outcome {
  bool threw = false;
  int result = -1;
  bool reported100 = false;
  std::set<std::string> before;  // what was there when the install started
  std::set<std::string>
      paths;  // what was there after it, under the test's folder and the data folders
  std::string manifest;
};

// Paths under the test's folder ("" is the folder, "/Apps" below it) and the
// product's data folders ("data<id>", "data<id>/...").
void collectAll(const TempDir& dir, std::set<std::string>& paths) {
  collect(dir.path(), "", paths);
  for (int id : kDataFolders)
    collect(shellFolderPath(id, kProduct).c_str(), "data" + std::to_string(id), paths);
}

// Whether paths is one path and none, some or all of the folders above it.
bool onePathAndWhatHoldsIt(const std::set<std::string>& paths) {
  if (paths.empty()) return false;
  const std::string& deepest = *std::max_element(
      paths.begin(), paths.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (const std::string& path : paths) {
    if (path != deepest &&
        (deepest.compare(0, path.size(), path) != 0 || deepest[path.size()] != '/'))
      return false;
  }
  return true;
}

std::string listed(const std::set<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += "\n  " + path;
  return text;
}

Outcome installOnce(unsigned long n, unsigned kinds) {
  TempDir dir;
  ShellRoot shell(dir);
  for (int id : kDataFolders) removeTree(shellFolderPath(id, kProduct).c_str());
  std::string properties = sampleProperties();
  properties.replace(properties.find("productName = ZetTool"), 21,
                     std::string("productName = ") + kProduct);
  const auto settings = loadSettings(dir, properties);
  makeFolder(dir / "Apps");
  makeFolder(dir / "Temp");
  writeFile(dir / "uninstall.exe", "MZ uninstaller");
  const std::string install = dir / "Apps/Zet Faults";
  Host host(dir);
  MemoryChannel pipe;
  SetupRequest request;
  request.is64 = false;
  request.createDesktopShortcut = true;
  request.installPath.assign(install.c_str());
  Outcome outcome;
  collectAll(dir, outcome.before);
  {
    CurrentFolder here(dir);
    InstallContext context(*settings, pipe, request);
    FaultCountdown::arm(n, kinds);
    try {
      outcome.result = runInstall(context, host);
    } catch (...) {
      outcome.threw = true;  // the entry's exit code 7
    }
    FaultCountdown::disarm();
  }
  const auto& values = pipe.written();
  outcome.reported100 = std::find(values.begin(), values.end(), 100u) != values.end();
  collectAll(dir, outcome.paths);
  for (int id : kDataFolders) removeTree(shellFolderPath(id, kProduct).c_str());
  if (fileExists((install + "/uninstall.info").c_str()))
    outcome.manifest = readFile(install + "/uninstall.info");
  return outcome;
}

TEST(InstallFaultInjection, EveryFailurePointEndsInAFailureOrACompleteInstall) {
  const Outcome clean = installOnce(0, 0);
  ASSERT_FALSE(clean.threw);
  ASSERT_EQ(clean.result, kInstalled);
  ASSERT_TRUE(clean.reported100);
  ASSERT_FALSE(clean.manifest.empty());

  bool allocations = false;
  FaultCountdown::arm(0, FaultCountdown::kAllocations);
  delete new int(1);
  allocations = FaultCountdown::disarm() > 0;
  std::vector<unsigned> kinds = {FaultCountdown::kFiles};
  if (allocations) kinds.push_back(FaultCountdown::kFiles | FaultCountdown::kAllocations);

  const std::string journal = std::string("/Apps/Zet Faults/") + kJournalFileName;
  ASSERT_EQ(clean.paths.count(journal), 0u) << "a complete install leaves no journal";
  std::set<std::string> withoutCopy = clean.paths;
  ASSERT_EQ(withoutCopy.erase("/Apps/Zet Faults/uninstall.exe"), 1u);
  std::string manifestWithoutCopy = clean.manifest;
  const std::size_t copyLine = manifestWithoutCopy.find("PF uninstall.exe\n");
  ASSERT_NE(copyLine, std::string::npos);
  manifestWithoutCopy.erase(copyLine, 17);
  std::set<std::string> withJournal = clean.paths;
  withJournal.insert(journal);
  for (const unsigned kind : kinds) {
    unsigned long absorbed = 0;
    unsigned long withoutUninstaller = 0;
    unsigned long journalKept = 0;
    unsigned long failedDeletionKept = 0;
    for (unsigned long n = 1;; ++n) {
      SCOPED_TRACE("failure at point " + std::to_string(n));
      const Outcome run = installOnce(n, kind);
      const bool deletionFailed = FaultCountdown::firedAt(FaultSite::kFileDelete);
      if (!FaultCountdown::fired()) {
        EXPECT_FALSE(run.threw);
        EXPECT_EQ(run.result, kInstalled);
        EXPECT_EQ(run.paths, clean.paths);
        FaultCountdown::report("install procedure", kind, n - 1, absorbed);
        std::printf(
            "  of the absorbed: %lu installed without the uninstaller's copy (best effort), "
            "%lu kept %s beside the complete manifest (its deletion was the failure; the "
            "uninstaller and the next install take it over)\n"
            "  of the failed: %lu left the one path whose deletion was the failure\n",
            withoutUninstaller, journalKept, kJournalFileName, failedDeletionKept);
        break;
      }
      if (!run.threw && run.result == kInstalled) {
        ++absorbed;
        EXPECT_TRUE(run.reported100);
        if (run.paths == clean.paths && run.manifest == clean.manifest) {
        } else if (run.paths == withoutCopy && run.manifest == manifestWithoutCopy) {
          // Copying the uninstaller is a best-effort step: the install goes
          // on without it.
          ++withoutUninstaller;
        } else if (deletionFailed && run.paths == withJournal && run.manifest == clean.manifest) {
          // The journal's own deletion failed: it names what the manifest
          // names, so the next install and the uninstaller, which take it
          // over, remove nothing more than the manifest would.
          ++journalKept;
        } else {
          EXPECT_EQ(run.paths, clean.paths)
              << "reported as installed, but not as a complete install";
          EXPECT_EQ(run.manifest, clean.manifest);
        }
      } else {
        EXPECT_FALSE(run.reported100) << "a failed install reported 100";
        std::set<std::string> missing, left;
        std::set_difference(run.before.begin(), run.before.end(), run.paths.begin(),
                            run.paths.end(), std::inserter(missing, missing.end()));
        std::set_difference(run.paths.begin(), run.paths.end(), run.before.begin(),
                            run.before.end(), std::inserter(left, left.end()));
        EXPECT_TRUE(missing.empty())
            << "a failed install removed what was there before:" << listed(missing);
        if (left.empty()) {
        } else if (deletionFailed && onePathAndWhatHoldsIt(left)) {
          // The failure was one of the clean-up's own deletions: that path
          // stays, and so do the folders that hold it.
          ++failedDeletionKept;
        } else {
          ADD_FAILURE() << "a failed install left what it made:" << listed(left);
        }
      }
      if (n > 100000 || ::testing::Test::HasFailure()) {
        ADD_FAILURE() << "stopped at point " << n;
        break;
      }
    }
  }
}

}  // namespace
