// Under Windows only: the registration and the shortcut against the real
// registry and shell link, where the portable tests cannot look. Each test
// removes the key and the file it made.
#include "common/platform/paths.h"
#include "common/platform/win32/com.h"
#include "common/platform/win32/combine_path.h"
#include "common/platform/win32/scoped_handle.h"
#include "installer/tests/memory_channel.h"
#include "installer/tests/test_settings.h"
#include "installer/win32/desktop_shortcut.h"
#include "installer/win32/registry_key.h"
#include "installer/win32/uninstall_registration.h"
#include "tests/support/log_capture.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the registration, backup, cleanup and shortcut code against the live system, then reads the
// outcome back with plain Win32 calls, so an error in the installer's own wrappers cannot hide
// itself. The registry tests share one key path, which the fixture clears under both roots before
// and after each of them. They seed an earlier state with RegistryKey, run one operation, and
// compare the values, the log and the manifest lines. The shortcut test stands apart: it plants a
// file on the desktop, has it replaced, and loads the new link through COM.
const char kGuid[] = "{0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}";

std::vector<std::string> linesOf(const UninstallManifest& manifest) {
  std::vector<std::string> lines;
  for (const TextCopy& line : manifest.lines()) lines.emplace_back(line.c_str());
  return lines;
}

// A missing value, one of another type and one too long for the buffer all give "<missing>". The
// buffer offers 598 bytes, which is 299 wide characters with the terminator.
std::string readText(HKEY root, const WideText& key, const wchar_t* name) {
  wchar_t data[300] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return toUtf8(data).c_str();
}

struct Registration : ::testing::Test {
  void SetUp() override {
    settings = loadSettings(dir, sampleProperties());
    request.installPath.assign("C:\\Program Files\\Zet Tool");
    // The tests look under this path for what registerUninstall wrote from the settings, so kGuid
    // has to equal the GUID in sampleProperties().
    key = uninstallKeyPath(kGuid);
    // Results are ignored because the key is normally absent here; the deletion matters after a
    // run that stopped before TearDown.
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  }
  // Any failure to open counts as absent, a refused access included.
  bool keyThere(HKEY root) const {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
  }

  TempDir dir;
  std::unique_ptr<InstallSettings> settings;
  MemoryChannel pipe;
  SetupRequest request;
  WideText key;
};

TEST_F(Registration, KeyPathIsTheUninstallKeyAndTheGuid) {
  EXPECT_STREQ(toUtf8(key.c_str()).c_str(),
               "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0D2F6C1A-5E47-4B1B-9C3E-"
               "7A8B9C0D1E2F}");
  // Without a GUID the path is empty, not the bare Uninstall key that all products share.
  EXPECT_TRUE(uninstallKeyPath(nullptr).empty());
  EXPECT_TRUE(uninstallKeyPath("").empty());
}

TEST_F(Registration, OverwritesAnEarlierKeyKeepsOtherValuesAndRecordsTheRoot) {
  {
    RegistryKey earlier(HKEY_CURRENT_USER, key.c_str());
    earlier.setText(L"DisplayName", toWide("Old Name"));
    // The registration does not write Comments, so its survival shows that the existing key was
    // updated, not deleted and made again.
    earlier.setText(L"Comments", toWide("kept"));
  }
  InstallContext context(*settings, pipe, request);
  UninstallManifest manifest(*settings, context.installPath());
  ASSERT_TRUE(registerUninstall(RegistryRoot::CurrentUser, *settings, context, manifest, 1504));
  EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"DisplayName"), "Zet Tool");
  EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"Comments"), "kept");
  EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"UninstallString"),
            "\"C:\\Program Files\\Zet Tool\\uninstall.exe\"");
  DWORD size = 0;
  DWORD estimated = 0;
  // RegGetValueW reads the buffer size from this variable and overwrites it with the bytes stored,
  // so it must be set before the call.
  size = sizeof estimated;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"EstimatedSize", RRF_RT_REG_DWORD,
                         nullptr, &estimated, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(estimated, 1504u);
  // Exactly one line is expected, and its backslashes stay: a registry path must not go through
  // recordPath, which would turn them into "/".
  EXPECT_EQ(linesOf(manifest),
            std::vector<std::string>{"RK HKCU " + std::string(toUtf8(key.c_str()).c_str()) + "\n"});
}

// A failed installation puts the key back as the registration found it:
// none when there was none, else the earlier version's values exactly (a
// value it did not have is removed again, one it kept stays).
TEST_F(Registration, RestoringPutsTheKeyBackAsTheRegistrationFoundIt) {
  InstallContext context(*settings, pipe, request);
  // The pass without a key comes first. The other pass ends with the earlier key restored, which
  // would spoil a "no key" pass after it.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier version's key" : "no key");
    if (earlier) {
      // Four of these values are overwritten by the registration and Comments is not, so both the
      // rewritten and the untouched kind are covered.
      RegistryKey before(HKEY_CURRENT_USER, key.c_str());
      before.setText(L"DisplayName", toWide("Zet Tool 1"));
      before.setText(L"DisplayVersion", toWide("1.0.0"));
      before.setText(L"UninstallString", toWide("\"C:\\Old\\uninstall.exe\""));
      before.setNumber(L"EstimatedSize", 7);
      before.setText(L"Comments", toWide("kept"));
    }
    // The manifest and the backup are new in each pass, so that nothing saved in the first one can
    // reach the second.
    UninstallManifest manifest(*settings, context.installPath());
    RegistrationBackup backup;
    ASSERT_TRUE(registerUninstall(RegistryRoot::CurrentUser, *settings, context, manifest, 1504,
                                  &backup));
    // Proves that the registration really changed the key; otherwise a restore that did nothing
    // would pass the checks below.
    ASSERT_EQ(readText(HKEY_CURRENT_USER, key, L"DisplayVersion"), "2.5.1");
    backup.restore(RegistryRoot::LocalMachine);  // saved under the other root: nothing
    ASSERT_EQ(readText(HKEY_CURRENT_USER, key, L"DisplayVersion"), "2.5.1");
    backup.restore(RegistryRoot::CurrentUser);
    if (!earlier) {
      EXPECT_FALSE(keyThere(HKEY_CURRENT_USER));
      continue;
    }
    EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"DisplayName"), "Zet Tool 1");
    EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"DisplayVersion"), "1.0.0");
    EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"UninstallString"), "\"C:\\Old\\uninstall.exe\"");
    EXPECT_EQ(readText(HKEY_CURRENT_USER, key, L"Comments"), "kept");
    // The earlier key had none of these, so writing the old values back is not enough: restore has
    // to delete what the registration added.
    for (const wchar_t* added : {L"InstallLocation", L"QuietUninstallString", L"InstallDate"})
      EXPECT_EQ(readText(HKEY_CURRENT_USER, key, added), "<missing>") << toUtf8(added).c_str();
    DWORD estimated = 0;
    DWORD size = sizeof estimated;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"EstimatedSize", RRF_RT_REG_DWORD,
                           nullptr, &estimated, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(estimated, 7u);
  }
}

// After an upgrade registered under one root, the same product's key under
// the other goes when it names this install folder, and only then.
TEST_F(Registration, TheOtherRootsKeyGoesOnlyWhenItNamesThisFolder) {
  // The second row differs from the install folder in letter case and a trailing backslash and
  // still counts as the same folder. In the last row nothing ties the key to the folder, so it
  // stays. The HKEY_LOCAL_MACHINE row normally needs administrator rights.
  const struct {
    RegistryRoot registered;
    HKEY other;
    const char* location;  // of the other root's key
    bool removed;
  } cases[] = {
      {RegistryRoot::LocalMachine, HKEY_CURRENT_USER, "C:\\Program Files\\Zet Tool", true},
      {RegistryRoot::LocalMachine, HKEY_CURRENT_USER, "c:\\program files\\zet tool\\", true},
      {RegistryRoot::CurrentUser, HKEY_LOCAL_MACHINE, "C:\\Program Files\\Zet Tool", true},
      {RegistryRoot::LocalMachine, HKEY_CURRENT_USER, "C:\\Users\\ana\\Zet Tool", false},
      {RegistryRoot::LocalMachine, HKEY_CURRENT_USER, nullptr, false},  // no InstallLocation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location ? c.location : "no InstallLocation");
    {
      RegistryKey other(c.other, key.c_str());
      other.setText(L"DisplayName", toWide("Zet Tool 1"));
      if (c.location) other.setText(L"InstallLocation", toWide(c.location));
    }
    LogCapture log({"LOG"});
    removeOtherRegistration(c.registered, *settings, "C:\\Program Files\\Zet Tool");
    EXPECT_EQ(keyThere(c.other), !c.removed);
    EXPECT_EQ(log.contains("Removing the earlier registration of this folder"), c.removed);
    // Rows that expect the key to stay leave it behind. Without this, the InstallLocation of the
    // fourth row could still be present in the fifth, which needs a key without one, and the final
    // check needs an empty root.
    RegDeleteKeyW(c.other, key.c_str());
  }
  // Nothing under the other root: nothing happens.
  removeOtherRegistration(RegistryRoot::LocalMachine, *settings, "C:\\Program Files\\Zet Tool");
  EXPECT_FALSE(keyThere(HKEY_CURRENT_USER));
}

TEST_F(Registration, KeyThatCannotBeMadeIsLoggedAndRecordsNothing) {
  InstallContext context(*settings, pipe, request);
  UninstallManifest manifest(*settings, context.installPath());
  LogCapture log({"ERR"});
  // A root handle that names no open key: the create fails.
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x7654321));
  // The exception type is part of the check: the constructor throws a plain int, and code that
  // catches it depends on that.
  EXPECT_THROW(RegistryKey(bogus, key.c_str()), int);
  EXPECT_TRUE(
      log.contains("RegistryKey - error opening key: SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                   "Uninstall\\{0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\n"));

  // These settings name a product but no GUID, so there is no key path to register under. The call
  // must return false and leave the manifest empty, or the uninstaller would be told of a key that
  // was never made.
  const auto noGuid = loadSettings(dir, "productName = P\n", "noguid.properties");
  InstallContext other(*noGuid, pipe, request);
  EXPECT_FALSE(registerUninstall(RegistryRoot::CurrentUser, *noGuid, other, manifest, 0));
  EXPECT_TRUE(manifest.lines().empty());
}

TEST(DesktopShortcut, ReplacesAnEarlierLinkAndRecordsItsPath) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  MemoryChannel pipe;
  SetupRequest request;
  request.installPath.assign("C:\\Apps\\Zet Tool");
  InstallContext context(*settings, pipe, request);
  UninstallManifest manifest(*settings, context.installPath());
  WideText link;
  // This is the real desktop of the user or machine, hence the deletion at the end. The file name
  // must match the one createShortcut forms from the settings.
  ASSERT_TRUE(combinePath(link, shellFolder(kShellFolderDesktop).c_str(), L"Zet Tool.lnk"));
  const std::string linkPath = toUtf8(link.c_str()).c_str();
  // The planted text is no valid link, so the later comparison shows that the file was replaced
  // and not merely found.
  writeFile(linkPath, "not a link");

  // Declared before the COM pointers below, so it is destroyed after them: interfaces must be
  // released before COM is shut down on the thread.
  const ScopedComInitializer com;
  createShortcut(context, manifest);
  std::string recorded = linkPath;
  for (char& c : recorded) c = c == '\\' ? '/' : c;
  EXPECT_EQ(linesOf(manifest), std::vector<std::string>{"AP " + recorded + "\n"});
  EXPECT_NE(readFile(linkPath), "not a link");

  ComPtr<IShellLinkW> shellLink;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, shellLink.receiveVoid())));
  {
    // IPersistFile is a second interface of the same shell link object, so loading through it
    // fills what shellLink returns below.
    ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, file.receiveVoid())));
    ASSERT_TRUE(SUCCEEDED(file->Load(link.c_str(), STGM_READ)));
  }
  // Zeroed, so that a GetPath that fails shows up as an empty string in the comparison.
  wchar_t target[MAX_PATH] = {};
  shellLink->GetPath(target, MAX_PATH, nullptr, 0);
  EXPECT_STREQ(toUtf8(target).c_str(), "C:\\Apps\\Zet Tool\\bin\\tool.exe");
  wchar_t description[MAX_PATH] = {};
  shellLink->GetDescription(description, MAX_PATH);
  EXPECT_STREQ(toUtf8(description).c_str(), "Zet Tool");
  EXPECT_TRUE(deleteFileUtf8(linkPath.c_str()));
}

}  // namespace
