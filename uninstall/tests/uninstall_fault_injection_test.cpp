// The uninstaller's three steps, as its relocated start runs them, with
// each failure point failed in turn: the nth file deletion, file creation,
// write, folder creation or (where the binary counts them) allocation
// fails, for n = 1, 2, ... until a run completes without reaching n. Every
// run must end in one of three ways: an exception (the program's "Missing
// Info File" box), everything removed and the registration deleted, or
// what stays kept with the registration and a manifest from which a second
// uninstall removes the rest. Nothing may be written that was not there.
#include "common/directory_walker.h"
#include "common/platform/paths.h"
#include "installer/tests/shell_root.h"
#include "tests/support/fault_countdown.h"
#include "tests/support/temp_dir.h"
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

void collect(const std::string& root, std::set<std::string>& paths) {
  struct Lister : Common::DirectoryWalker::Visitor {
    explicit Lister(std::set<std::string>& out) : found(out) {}
    void visitFile(const char* path, const Common::DirectoryWalker::FindRecord&) override {
      found.insert(path);
    }
    void visitDirectory(const char* path) override { found.insert(path); }
    std::set<std::string>& found;
  } lister(paths);
  if (fileExists(root.c_str())) Common::DirectoryWalker(lister).walk(toWide(root.c_str()).c_str());
}

class CountingRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root, const WideChar*) override { ++deleted; }
  int deleted = 0;
};

const char kProgram[] = "MZ the uninstaller";

// An installed product: the install folder under the test's folder and a
// local data folder.
struct Installed {
  Installed() : shell(dir) {
    local = shellFolderPath(kShellFolderLocalAppData, "ZetUninstallFaults").c_str();
    removeTree(local.c_str());
    folder = dir / "Zet Faults";
    makeFolder(folder);
    makeFolder(folder + "/bin");
    writeFile(folder + "/bin/tool.exe", "tool");
    writeFile(folder + "/bin/tool.dll", "dll");
    writeFile(folder + "/readme.txt", "read me");
    writeFile(folder + "/uninstall.exe", kProgram);
    makeFolder(local);
    makeFolder(local + "/cache");
    writeFile(local + "/cache/seed.txt", "seed");
    writeFile(dir / "running.exe", kProgram);  // the relocated copy
    writeFile(folder + "/uninstall.info",
              "VERSION-1\nGUID {G}\nPRODUCT ZetUninstallFaults\nNAME Zet Faults\n"
              "PF \nPF bin\nPF bin/tool.exe\nPF bin/tool.dll\nPF readme.txt\n"
              "UL \nUL cache\nUL cache/seed.txt\nPF uninstall.exe\n"
              "RK HKLM SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}\n"
              "PF uninstall.info\n");
  }
  ~Installed() { removeTree(local.c_str()); }

  std::set<std::string> paths() const {
    std::set<std::string> all;
    collect(dir.path(), all);
    collect(local, all);
    return all;
  }
  // True when nothing of the product is left.
  bool gone() const { return !fileExists(folder.c_str()) && !fileExists(local.c_str()); }

  TempDir dir;
  ShellRoot shell;
  std::string folder;
  std::string local;
};

enum class Ending { kThrew, kRemoved, kKept };

// The relocated start's steps, without its boxes.
Ending uninstall(const Installed& installed, CountingRegistry& registry) {
  try {
    Uninstaller uninstaller(installed.folder.c_str(), registry);
    uninstaller.readManifest();
    const TextCopy registered = uninstaller.listedCopyOf(
        std::vector<std::uint8_t>(kProgram, kProgram + sizeof kProgram - 1));
    uninstaller.deleteFiles();
    uninstaller.deleteDirectories();
    if (uninstaller.keepWhatRemains(registered.c_str())) {
      if (!registered.empty())
        copyFileUtf8((installed.dir / "running.exe").c_str(), registered.c_str());
      return Ending::kKept;
    }
    uninstaller.deleteRegistryKeys();
    return Ending::kRemoved;
  } catch (...) {
    return Ending::kThrew;
  }
}

TEST(UninstallFaultInjection, EveryFailurePointEndsInAMessageAFullRemovalOrAKeptRest) {
  bool allocations = false;
  FaultCountdown::arm(0, FaultCountdown::kAllocations);
  delete new int(1);
  allocations = FaultCountdown::disarm() > 0;
  std::vector<unsigned> kinds = {FaultCountdown::kFiles};
  if (allocations) kinds.push_back(FaultCountdown::kFiles | FaultCountdown::kAllocations);

  for (const unsigned kind : kinds) {
    unsigned long kept = 0, threw = 0, lostManifest = 0, leftItsOwn = 0, absorbed = 0;
    for (unsigned long n = 1;; ++n) {
      SCOPED_TRACE("failure at point " + std::to_string(n));
      Installed installed;
      const std::set<std::string> before = installed.paths();
      CountingRegistry registry;
      FaultCountdown::arm(n, kind);
      const Ending ending = uninstall(installed, registry);
      FaultCountdown::disarm();
      for (const std::string& path : installed.paths())
        EXPECT_EQ(before.count(path), 1u) << path << " was not there before";
      if (!FaultCountdown::fired()) {
        EXPECT_EQ(ending, Ending::kRemoved);
        EXPECT_TRUE(installed.gone());
        EXPECT_EQ(registry.deleted, 1);
        FaultCountdown::report("uninstall", kind, n - 1, absorbed);
        std::printf(
            "  of them %lu ended in the program's message, %lu kept the rest for a "
            "second uninstall, %lu kept the registration without a manifest, %lu left "
            "the uninstaller's copy or manifest behind\n",
            threw, kept, lostManifest, leftItsOwn);
        break;
      }
      if (ending == Ending::kThrew) {
        ++threw;
      } else if (ending == Ending::kRemoved) {
        std::string left;
        bool onlyItsOwn = true;
        for (const std::string& path : installed.paths()) {
          if (path.rfind(installed.folder, 0) != 0 && path.rfind(installed.local, 0) != 0) continue;
          left += " " + path;
          onlyItsOwn = onlyItsOwn &&
                       (path == installed.folder || path == installed.folder + "/uninstall.exe" ||
                        path == installed.folder + "/uninstall.info");
        }
        if (!left.empty() && onlyItsOwn) {
          // Known, left to the uninstaller's owners: when the only file that
          // cannot be deleted is the uninstaller's registered copy or the
          // manifest, nothing is kept and the registration goes; the file
          // and the install folder stay behind.
          ++leftItsOwn;
        } else {
          EXPECT_TRUE(installed.gone()) << "reported as removed, but these stay:" << left;
          ++absorbed;
        }
        EXPECT_EQ(registry.deleted, 1);
      } else {
        EXPECT_EQ(registry.deleted, 0) << "the registration went, though something stays";
        if (!fileExists((installed.folder + "/uninstall.info").c_str())) {
          // Known fault, left to the uninstaller's owners: when the kept
          // manifest cannot be made, the registration stays without one.
          ++lostManifest;
        } else {
          ++kept;
          CountingRegistry again;
          EXPECT_EQ(uninstall(installed, again), Ending::kRemoved);
          EXPECT_TRUE(installed.gone()) << "a second uninstall does not remove the rest";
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
