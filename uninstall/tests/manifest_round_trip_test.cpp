// The installer's own procedure and manifest writer against the uninstaller's
// reader: every line an install writes must be taken, and the uninstall must
// then leave nothing of what the install made.
#include "common/manifest_format.h"
#include "common/platform/paths.h"
#include "installer/install_procedure.h"
#include "installer/tests/shell_root.h"
#include "installer/tests/test_settings.h"
#include "installer/uninstall_values.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_pack.h"
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The install gets its whole request from the SetupRequest of the test. Reads answer 0 and written
// values are dropped, so nothing has to run at the other end.
class NoPipe final : public MessageChannel {
 public:
  std::uint32_t read(void*, std::uint32_t) override { return 0; }
  void writeValue(std::uint32_t) override {}
  void close() override {}
};

class RecordingRegistry final : public RegistryKeyDeleter {
 public:
  // The root is written with the "HKCU " or "HKLM " prefix so that a call can be compared as it is
  // with the RK value kept in RoundTripHost::registered. Another spelling here would fail the
  // comparison though the right key was deleted.
  void deleteKey(Root root, const WideChar* path) override {
    calls.push_back(std::string(root == Root::kCurrentUser ? "HKCU " : "HKLM ") +
                    toUtf8(path).c_str());
  }
  std::vector<std::string> calls;
};

// Packs held in memory, the shell folders of the platform (under the test's
// root natively), and the registration and shortcut recorded as the
// program's own host records them: the key path of the registration joined
// from the uninstall key and the GUID, the shortcut saved on the desktop
// (the installer records every path with "/").
class RoundTripHost final : public InstallHost {
 public:
  RoundTripHost(const TempDir& dir, const InstallSettings& settings)
      : dir_(dir), settings_(settings) {}

  void addPack(int id, std::vector<std::uint8_t> bytes) { packs_[id] = std::move(bytes); }

  std::vector<PackResource> findPacks() override {
    // The handle of each entry is the address of the vector inside packs_, which packBytes casts
    // back. Map nodes do not move when others are added, so the handle holds as long as the pack
    // of that id is not removed.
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
  // The RK value comes from the shared registrationManifestValue, not from a text made up here, so
  // the reader meets the writer's real format. The same text is kept in registered, where the test
  // later looks for the key that must be deleted.
  bool registerUninstall(RegistryRoot root, InstallContext&, UninstallManifest& manifest,
                         std::uint32_t) override {
    Utf8Text key;
    if (!joinBackslash(key, kUninstallKeyParent, settings_.productGUID)) return false;
    const Utf8Text line = registrationManifestValue(root, toWide(key.c_str()).c_str());
    if (!line.empty()) manifest.addLine("RK", line.c_str());
    registered = line.c_str();
    return true;
  }
  void restoreRegistration(RegistryRoot, InstallContext&) override {}
  void removeOtherRegistration(RegistryRoot, InstallContext&) override {}
  // When the path cannot be put together, the method leaves without a file or a manifest line. The
  // shortcut member then stays empty, which the test checks after the install, so a missing
  // shortcut cannot pass for a deleted one.
  void createShortcut(InstallContext&, UninstallManifest& manifest) override {
    Utf8Text path = toUtf8(shellFolder(kShellFolderDesktop).c_str());
    if (!path.append('/') || !path.append(settings_.productDisplayName) || !path.append(".lnk"))
      return;
    writeFile(path.c_str(), "shortcut");
    shortcut = path.c_str();
    manifest.recordPath(nullptr, path.c_str());
  }
  void runPostInstallPlugin(const char*) override {}

  std::string registered;
  std::string shortcut;

 private:
  const TempDir& dir_;
  const InstallSettings& settings_;
  std::map<int, std::vector<std::uint8_t>> packs_;
};

// An install runs for real against the recording host, then an Uninstaller reads the manifest it
// left and runs its three steps. The two sides share nothing but the files on disk, so a line that
// one writes and the other refuses shows up as a warning, a wrong count or a leftover.
TEST(ManifestRoundTrip, EveryLineTheInstallerWritesIsTakenAndEverythingGoes) {
  TempDir dir;
  ShellRoot shell(dir);
  const auto settings = loadSettings(dir, sampleProperties());
  makeFolder(dir / "Apps");
  makeFolder(dir / "Temp");
  const std::string install = dir / "Apps/Zet Tool";
  const std::string product = settings->productName;
  RoundTripHost host(dir, *settings);
  // The names are chosen to try the reader's path rules: "sub dir" holds a blank, and "data..txt"
  // holds two dots inside a name. The second must be taken, although a ".." that is a whole path
  // part is refused.
  host.addPack(
      3, buildTestPack({folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "tool"),
                        folderEntry("bin/sub dir"), storedEntry("bin/sub dir/data..txt", "data"),
                        storedEntry("readme.txt", "read me")}));
  host.addPack(4, buildTestPack({folderEntry(""), storedEntry("settings.ini", "[a]")}));
  host.addPack(5, buildTestPack({folderEntry(""), folderEntry("cache"),
                                 storedEntry("cache/seed.txt", "seed")}));
  host.addPack(6, buildTestPack({folderEntry(""), storedEntry("install-plugin.dll", "MZ")}));
  host.addPack(7, buildTestPack({folderEntry(""), storedEntry("example.txt", "example")}));
  writeFile(dir / "uninstall.exe", "MZ uninstaller");
  createFolder(toUtf8(shellFolder(kShellFolderDesktop).c_str()).c_str());  // there already, or made

  {
    // The context and the folder guard end with this block, before the manifest is read back from
    // disk.
    CurrentFolder here(dir);
    NoPipe pipe;
    SetupRequest request;
    request.createDesktopShortcut = true;
    request.installPath.assign(install.c_str());
    InstallContext context(*settings, pipe, request);
    ASSERT_EQ(runInstall(context, host), kInstalled);
  }
  ASSERT_FALSE(host.shortcut.empty());

  // Every path line of the manifest becomes a path to delete, none is skipped.
  const std::string manifest = readFile(install + "/" + kManifestFileName);
  std::size_t pathLines = 0;
  // Each line end is found and the three characters after it are compared, so the version line
  // itself is not looked at. With "VERSION-1\nPF bin\n" the line end at 9 counts "PF ", and the
  // one at 16 gives substr(17, 3), which is empty and allowed because 17 is the size.
  for (std::size_t at = 0; (at = manifest.find('\n', at)) != std::string::npos; ++at) {
    const std::string key = manifest.substr(at + 1, 3);
    if (key == "PF " || key == "PD " || key == "UL " || key == "UD " || key == "AP ") ++pathLines;
  }
  // The capture has to exist before readManifest, since a refused line is reported while the
  // manifest is read.
  LogCapture log({"WARN"});
  RecordingRegistry registry;
  Uninstaller uninstaller(install.c_str(), registry);
  uninstaller.readManifest();
  EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages()) << manifest;
  EXPECT_EQ(uninstaller.files().size(), pathLines) << manifest;

  uninstaller.deleteFiles();
  uninstaller.deleteDirectories();
  uninstaller.deleteRegistryKeys();
  // Comparing the whole list proves two things at once: the key is the registered one, and it is
  // deleted once with no other beside it.
  EXPECT_EQ(registry.calls, std::vector<std::string>{host.registered});
  EXPECT_FALSE(fileExists(install.c_str())) << manifest;
  EXPECT_FALSE(fileExists(host.shortcut.c_str()));
  for (int id : {kShellFolderCommonAppData, kShellFolderLocalAppData, kShellFolderDocuments}) {
    const Utf8Text folder = shellFolderPath(id, product.c_str());
    EXPECT_FALSE(fileExists(folder.c_str())) << folder.c_str();
    removeTree(folder.c_str());  // under Wine the folders are the prefix's own
  }
  // This clears up after a failed check: EXPECT does not end the test, so a shortcut that was
  // wrongly kept would otherwise stay on the desktop for later tests.
  removeTree(host.shortcut.c_str());
}

}  // namespace
