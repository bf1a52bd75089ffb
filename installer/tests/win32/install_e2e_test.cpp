// End to end under Windows (Wine in CI): an installer.exe with a test
// payload, driven through the setup pipe by install_driver.exe exactly as
// the front end drives it. Each test removes what the installer made: the
// files, the data folders, the registry key and the shortcut.
#include "common/platform/paths.h"
#include "common/platform/win32/com.h"
#include "common/platform/win32/combine_path.h"
#include "common/platform/win32/scoped_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pack.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kGuid[] = "{E2E5C0DE-7A11-4D3B-8F00-5A17E2E0C0DE}";
const char kProductName[] = "ZetE2E";
const char kDisplayName[] = "Zet E2E Tool";
const wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{E2E5C0DE-7A11-4D3B-8F00-"
    L"5A17E2E0C0DE}";

std::string properties() {
  return std::string("companyName = ZetE2ECo\n") +
         "companyDisplayName = Zet E2E Company\n"
         "productName = " +
         kProductName + "\n" + "productDisplayName = " + kDisplayName + "\n" +
         "productGUID = " + kGuid + "\n" +
         "displayVersion = 3.1.4\n"
         "versionMajor = 3\n"
         "versionMinor = 1\n"
         "mainExe = bin\\tool.exe\n"
         "uninstallExe = uninstall.exe\n";
}

std::string backslashes(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

std::string slashes(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

std::wstring wide(const std::string& text) { return toWide(text.c_str()).c_str(); }

// The folder of this test binary: installer.exe, install_driver.exe and the
// test plug-in are built beside it.
std::string binFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string path = toUtf8(reinterpret_cast<const WideChar*>(self)).c_str();
  return path.substr(0, path.find_last_of("\\/"));
}

std::string desktopLink() {
  WideText link;
  combinePath(link, shellFolder(kShellFolderDesktop).c_str(),
              wide(std::string(kDisplayName) + ".lnk").c_str());
  return toUtf8(link.c_str()).c_str();
}

std::string temporaryProductFolder() {
  WideText folder;
  combinePath(folder, temporaryFolder().c_str(), wide(kProductName).c_str());
  return toUtf8(folder.c_str()).c_str();
}

// Removes everything an install of the test product may have left.
void removeInstalledState() {
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);
  deleteFileUtf8(desktopLink().c_str());
  for (int id : {kShellFolderCommonAppData, kShellFolderLocalAppData, kShellFolderDocuments}) {
    removeTree(shellFolderPath(id, kProductName).c_str());
  }
  removeTree(temporaryProductFolder().c_str());
}

// Adds the packs to the program as "IPRT" resources with those ids.
bool addPayload(const std::string& exe, const std::map<int, std::vector<std::uint8_t>>& packs) {
  HANDLE update = BeginUpdateResourceW(wide(exe).c_str(), FALSE);
  if (update == nullptr) return false;
  for (const auto& [id, bytes] : packs) {
    if (!UpdateResourceW(
            update, L"IPRT", MAKEINTRESOURCEW(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
            const_cast<std::uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()))) {
      EndUpdateResourceW(update, TRUE);
      return false;
    }
  }
  return EndUpdateResourceW(update, FALSE) != 0;
}

struct Outcome {
  DWORD exitCode = 0xdeadbeef;
  std::vector<std::uint32_t> progress;
};

// Runs program with arguments in folder; its standard output goes to a
// file that is read back as progress values, one a line.
Outcome run(const std::string& program, const std::string& arguments, const std::string& folder,
            const std::string& outputFile) {
  Outcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ScopedKernelHandle output(CreateFileW(wide(outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(static_cast<bool>(output));
  std::wstring commandLine = L"\"" + wide(program) + L"\" " + wide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wide(program).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                      wide(folder).c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
    return outcome;
  }
  ScopedKernelHandle processHandle(process.hProcess);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, 120000);
  GetExitCodeProcess(process.hProcess, &outcome.exitCode);
  output.reset(nullptr);
  std::istringstream lines(readFile(outputFile));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) outcome.progress.push_back(static_cast<std::uint32_t>(std::stoul(line)));
  }
  return outcome;
}

std::string registryText(HKEY key, const wchar_t* name, DWORD& type) {
  wchar_t data[520] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
      ERROR_SUCCESS) {
    return "<missing>";
  }
  return toUtf8(reinterpret_cast<const WideChar*>(data)).c_str();
}

DWORD registryNumber(HKEY key, const wchar_t* name, DWORD& type) {
  DWORD value = 0xdeadbeef;
  DWORD size = sizeof value;
  type = 0;
  RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  return value;
}

// The local calendar day as InstallDate holds it.
std::string today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[16] = {};
  std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

bool keyExists(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class InstallEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    removeInstalledState();
    bin_ = binFolder();
    setup_ = dir_ / "setup";
    makeFolder(setup_);
    makeFolder(dir_ / "Program Files");
    installPath_ = backslashes(dir_ / "Program Files/Zet E2E");
    writeFile(setup_ + "/install.properties", properties());
    writeFile(setup_ + "/uninstall.exe", "MZ stand-in uninstaller");
    ASSERT_TRUE(
        copyFileUtf8((bin_ + "/installer.exe").c_str(), (setup_ + "/installer.exe").c_str()));
    const std::string plugin = readFile(bin_ + "/install_test_plugin.dll");
    ASSERT_NE(plugin, "<missing>");
    const std::string pluginDependency = readFile(bin_ + "/install_test_plugin_dep.dll");
    ASSERT_NE(pluginDependency, "<missing>");
    const std::map<int, std::vector<std::uint8_t>> packs = {
        {1, buildTestPack(
                {folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "32-bit tool")})},
        {2, buildTestPack(
                {folderEntry(""), folderEntry("bin"), storedEntry("bin/tool.exe", "64-bit tool")})},
        {3, buildTestPack({folderEntry(""), storedEntry("readme.txt", "read me")})},
        {4, buildTestPack({folderEntry(""), storedEntry("common.dat", "common")})},
        {5, buildTestPack({folderEntry(""), storedEntry("local.dat", "local")})},
        {6, buildTestPack({folderEntry(""), storedEntry("install-plugin.dll", plugin),
                           storedEntry("install_test_plugin_dep.dll", pluginDependency)})},
        {7, buildTestPack({folderEntry(""), storedEntry("doc.txt", "document")})},
    };
    ASSERT_TRUE(addPayload(setup_ + "/installer.exe", packs)) << "error " << GetLastError();
  }

  void TearDown() override { removeInstalledState(); }

  // The driver waits up to 10 s for the installer to connect: a loaded
  // machine can take longer to start a process than the front end's 400 ms.
  Outcome drive(const std::string& options) {
    return run(bin_ + "/install_driver.exe",
               "\"" + backslashes(setup_) + "\" \"" + installPath_ + "\" --attempts 500 " + options,
               setup_, dir_ / "progress.txt");
  }

  TempDir dir_;
  std::string bin_;
  std::string setup_;
  std::string installPath_;
};

TEST_F(InstallEndToEnd, InstallsEachBuildThroughThePipe) {
  for (const int bits : {32, 64}) {
    SCOPED_TRACE(bits);
    removeInstalledState();
    removeTree(installPath_.c_str());
    deleteFileUtf8((setup_ + "/plugin-called.txt").c_str());
    // A temporary folder left by a failed run goes before anything is unpacked.
    createFolder(temporaryProductFolder().c_str());
    writeFile(temporaryProductFolder() + "/stale.txt", "left over");

    const Outcome outcome = drive("--bits " + std::to_string(bits) + " --desktop 1");
    ASSERT_EQ(outcome.exitCode, 0u);

    ASSERT_GE(outcome.progress.size(), 2u);
    EXPECT_EQ(outcome.progress.back(), 100u);
    for (std::size_t i = 0; i + 1 < outcome.progress.size(); ++i) {
      EXPECT_LT(outcome.progress[i], 100u);
      if (i > 0) {
        EXPECT_LE(outcome.progress[i - 1], outcome.progress[i]);
      }
    }

    const std::string install = slashes(installPath_);
    EXPECT_EQ(readFile(install + "/bin/tool.exe"), bits == 64 ? "64-bit tool" : "32-bit tool");
    EXPECT_EQ(readFile(install + "/readme.txt"), "read me");
    EXPECT_EQ(readFile(install + "/uninstall.exe"), "MZ stand-in uninstaller");
    EXPECT_EQ(
        readFile(std::string(shellFolderPath(kShellFolderCommonAppData, kProductName).c_str()) +
                 "/common.dat"),
        "common");
    EXPECT_EQ(
        readFile(std::string(shellFolderPath(kShellFolderLocalAppData, kProductName).c_str()) +
                 "/local.dat"),
        "local");
    EXPECT_EQ(readFile(std::string(shellFolderPath(kShellFolderDocuments, kProductName).c_str()) +
                       "/doc.txt"),
              "document");
    EXPECT_FALSE(fileExists(temporaryProductFolder().c_str())) << "temporary folder left behind";
    // Once, with its import found beside it in the temporary folder.
    EXPECT_EQ(readFile(setup_ + "/plugin-called.txt"), "called\n") << "postInstall runs once";

    const std::string expectedManifest =
        std::string("VERSION-1\n") + "GUID " + kGuid + "\n" + "PRODUCT " + kProductName + "\n" +
        "NAME " + kDisplayName + "\n" +
        "PF \n"
        "PF bin\n"
        "PF bin/tool.exe\n"
        "PF readme.txt\n"
        "PD \n"
        "PD common.dat\n"
        "UL \n"
        "UL local.dat\n"
        "UD \n"
        "UD doc.txt\n"
        "PF uninstall.exe\n"
        "RK HKLM SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
        kGuid + "\n" + "AP " + slashes(desktopLink()) + "\n" + "PF uninstall.info\n";
    EXPECT_EQ(readFile(install + "/uninstall.info"), expectedManifest);

    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &opened),
              ERROR_SUCCESS);
    ScopedRegistryKey key(opened);
    const struct {
      const wchar_t* name;
      std::string text;  // empty: a number
      DWORD number;
    } values[] = {
        {L"DisplayName", kDisplayName, 0},
        {L"UninstallString", "\"" + installPath_ + "\\uninstall.exe\"", 0},
        {L"DisplayIcon", installPath_ + "\\bin\\tool.exe", 0},
        {L"InstallLocation", installPath_, 0},
        {L"Publisher", "Zet E2E Company", 0},
        {L"DisplayVersion", "3.1.4", 0},
        {L"EstimatedSize", "", 0},
        {L"VersionMajor", "", 3},
        {L"VersionMinor", "", 1},
        {L"NoModify", "", 1},
        {L"NoRepair", "", 1},
        {L"QuietUninstallString", "\"" + installPath_ + "\\uninstall.exe\" /S", 0},
        {L"InstallDate", today(), 0},
    };
    for (const auto& value : values) {
      SCOPED_TRACE(toUtf8(reinterpret_cast<const WideChar*>(value.name)).c_str());
      DWORD type = 0;
      if (!value.text.empty()) {
        EXPECT_EQ(registryText(key.get(), value.name, type), value.text);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
      } else {
        const DWORD number = registryNumber(key.get(), value.name, type);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        // Small packs: their stored sizes add up to less than a KiB.
        EXPECT_EQ(number, value.number);
      }
    }

    ScopedComInitializer com;
    ComPtr<IShellLinkW> link;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, link.receiveVoid())));
    ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.receiveVoid())));
    ASSERT_TRUE(SUCCEEDED(file->Load(wide(desktopLink()).c_str(), STGM_READ))) << desktopLink();
    wchar_t target[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)));
    EXPECT_STREQ(toUtf8(reinterpret_cast<const WideChar*>(target)).c_str(),
                 (installPath_ + "\\bin\\tool.exe").c_str());
    wchar_t description[MAX_PATH] = {};
    link->GetDescription(description, MAX_PATH);
    EXPECT_STREQ(toUtf8(reinterpret_cast<const WideChar*>(description)).c_str(), kDisplayName);
  }
}

// What must leave the machine as it was: a peer that is not the parent,
// a handshake of another protocol version.
TEST_F(InstallEndToEnd, RefusedRunsChangeNothing) {
  const struct {
    const char* what;
    const char* options;
    DWORD exitCode;
  } cases[] = {
      {"pipe served by a process that is not the parent", "--bits 32 --desktop 1 --via-relay", 3},
      {"protocol version 2", "--version 2 --bits 32 --desktop 1", 3},
      {"bitness 48", "--bits 48 --desktop 1", 4},
      {"length field 260", "--bits 32 --length 260", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = drive(c.options);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_TRUE(outcome.progress.empty()) << "no progress after a refused handshake";
    EXPECT_FALSE(fileExists(installPath_.c_str()));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    EXPECT_FALSE(fileExists(desktopLink().c_str()));
    EXPECT_FALSE(fileExists((setup_ + "/plugin-called.txt").c_str()));
  }
}

// A damaged pack after good ones: exit code 9, and nothing of the attempt
// stays (the folder above the install folder that it made included); the
// log says why.
TEST_F(InstallEndToEnd, AFailedFreshInstallLeavesNothing) {
  const std::string parent = dir_ / "Program Files/Zet Parent";
  installPath_ = backslashes(parent + "/Zet E2E");
  std::vector<std::uint8_t> damaged =
      buildTestPack({folderEntry(""), storedEntry("doc.txt", "dddd")});
  damaged[16] ^= 0xFF;
  ASSERT_TRUE(addPayload(setup_ + "/installer.exe", {{7, damaged}}));
  const std::string log = dir_ / "install.log";
  const Outcome outcome = drive("--bits 32 --desktop 1 --log \"" + backslashes(log) + "\"");
  EXPECT_EQ(outcome.exitCode, 9u);
  for (std::uint32_t value : outcome.progress) EXPECT_LT(value, 100u);
  EXPECT_FALSE(fileExists(parent.c_str()));
  for (int id : {kShellFolderCommonAppData, kShellFolderLocalAppData, kShellFolderDocuments}) {
    EXPECT_FALSE(fileExists(shellFolderPath(id, kProductName).c_str())) << id;
  }
  EXPECT_FALSE(fileExists(temporaryProductFolder().c_str()));
  EXPECT_FALSE(fileExists(desktopLink().c_str()));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER));
  const std::string text = readFile(log);
  EXPECT_NE(text.find("Installing Zet E2E Tool into " + installPath_ + "\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Pack 7 failed at doc.txt: a file does not match its checksum"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Installer finished with exit code 9: "), std::string::npos) << text;
}

TEST(InstallerProgram, CarriesAnAsInvokerManifestAndNoPayload) {
  const std::string exe = binFolder() + "/installer.exe";
  ScopedLibrary module(LoadLibraryExW(wide(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(static_cast<bool>(module)) << exe;
  HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module.get(), manifest)));
  const std::string text(bytes, SizeofResource(module.get(), manifest));
  EXPECT_NE(text.find("requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << text;
  EXPECT_EQ(FindResourceW(module.get(), MAKEINTRESOURCEW(3), L"IPRT"), nullptr);
}

TEST_F(InstallEndToEnd, MissingInstallPropertiesExitsWith7) {
  const std::string bare = dir_ / "bare";
  makeFolder(bare);
  ASSERT_TRUE(copyFileUtf8((setup_ + "/installer.exe").c_str(), (bare + "/installer.exe").c_str()));
  // Started on its own, and by the driver (which then has no pipe to serve).
  EXPECT_EQ(run(bare + "/installer.exe", "", bare, dir_ / "bare.txt").exitCode, 7u);
  const Outcome outcome =
      run(bin_ + "/install_driver.exe", "\"" + backslashes(bare) + "\" \"" + installPath_ + "\"",
          bare, dir_ / "bare.txt");
  EXPECT_EQ(outcome.exitCode, 7u);
  EXPECT_TRUE(outcome.progress.empty());
  EXPECT_FALSE(fileExists(installPath_.c_str()));
}

}  // namespace
