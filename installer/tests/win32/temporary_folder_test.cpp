// Win32 only (advapi32 security, kernel32 files and libraries).
// The temporary folder as the installer makes it, read back through the
// system's own calls: its owner and access list, that it is held, and that
// a library loaded from it takes its imports from beside it. Under Wine the
// access list is stored and read back but not enforced, and the token
// always holds Administrators; the choice between the two kinds of access
// is shown natively (TemporaryFolderAccess in install_procedure_test).
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/scoped_handle.h"
#include "installer/win32/temporary_folder.h"
#include "tests/support/temp_dir.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring wide(const std::string& utf8) {
  std::wstring out;
  for (char c : utf8)
    out += static_cast<wchar_t>(c == '/' ? '\\' : c);  // the test folders are ASCII
  return out;
}

struct Descriptor {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PSECURITY_DESCRIPTOR memory = nullptr;
  ~Descriptor() { LocalFree(memory); }
};

void readDescriptor(const std::wstring& path, Descriptor& d) {
  ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &d.owner,
                                  nullptr, &d.dacl, nullptr, &d.memory),
            static_cast<DWORD>(ERROR_SUCCESS));
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(d.memory, &d.control, &revision));
}

// The allowed entries of the list as "<sid kind> <mask> <flags>" lines.
std::string entries(PACL dacl) {
  std::string out;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return out + "unreadable\n";
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      out += "type " + std::to_string(header->AceType) + "\n";
      continue;
    }
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const char* who = IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ? "Administrators"
                      : IsWellKnownSid(sid, WinLocalSystemSid)         ? "SYSTEM"
                                                                       : "other";
    char line[96];
    std::snprintf(line, sizeof line, "%s %08lx %02x\n", who, allowed->Mask, header->AceFlags);
    out += line;
  }
  return out;
}

std::string describe(const Descriptor& d) {
  const char* owner = IsWellKnownSid(d.owner, WinBuiltinAdministratorsSid) ? "Administrators"
                      : IsWellKnownSid(d.owner, WinLocalSystemSid)         ? "SYSTEM"
                                                                           : "other";
  return std::string("owner ") + owner +
         ((d.control & SE_DACL_PROTECTED) ? ", protected\n" : ", inherits\n") + entries(d.dacl);
}

// The descriptor the folder is made with, read back through the system's
// own parser: what Windows stores on the folder.
TEST(TemporaryFolder, AdministratorsOnlyDescriptorIsTheirsAlone) {
  Descriptor d;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      kAdministratorsOnlySddl, SDDL_REVISION_1, &d.memory, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorDacl(d.memory, &present, &d.dacl, &defaulted));
  ASSERT_TRUE(GetSecurityDescriptorOwner(d.memory, &d.owner, &defaulted));
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(d.memory, &d.control, &revision));
  // Full access (0x1f01ff), inherited by files (1) and folders (2).
  EXPECT_EQ(describe(d),
            "owner Administrators, protected\nAdministrators 001f01ff 03\nSYSTEM 001f01ff 03\n");
}

TEST(TemporaryFolder, IsMadeAnewAndHeld) {
  TempDir dir;
  const std::wstring folder = wide(dir / "ZetTool");
  ScopedKernelHandle held = createHeldFolder(folder.c_str(), FolderAccess::AdministratorsOnly);
  ASSERT_TRUE(static_cast<bool>(held)) << "error " << GetLastError();
  // Wine keeps no descriptor of its own for a folder on a Unix file
  // system: it answers with one made from the Unix mode. Shown, not checked.
  Descriptor seen;
  ASSERT_EQ(GetSecurityInfo(held.get(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &seen.owner,
                            nullptr, &seen.dacl, nullptr, &seen.memory),
            static_cast<DWORD>(ERROR_SUCCESS));
  DWORD revision = 0;
  GetSecurityDescriptorControl(seen.memory, &seen.control, &revision);
  std::printf("the folder as the system reports it: %s", describe(seen).c_str());

  // Made anew only: a folder that is there already is refused.
  EXPECT_FALSE(
      static_cast<bool>(createHeldFolder(folder.c_str(), FolderAccess::AdministratorsOnly)));
  EXPECT_FALSE(static_cast<bool>(createHeldFolder(folder.c_str(), FolderAccess::UserDefault)));

  // Held: it cannot be moved away and replaced while the handle is open.
  writeFile(dir / "ZetTool/install-plugin.dll", "MZ");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileW(folder.c_str(), wide(dir / "moved").c_str()));
  std::printf("moving the held folder: error %lu\n", GetLastError());
  held.reset(nullptr);
  EXPECT_TRUE(DeleteFileW(wide(dir / "ZetTool/install-plugin.dll").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

TEST(TemporaryFolder, UserDefaultInheritsFromItsParent) {
  TempDir dir;
  const std::wstring folder = wide(dir / "ZetTool");
  ScopedKernelHandle held = createHeldFolder(folder.c_str(), FolderAccess::UserDefault);
  ASSERT_TRUE(static_cast<bool>(held));
  Descriptor made;
  readDescriptor(folder, made);
  EXPECT_FALSE(made.control & SE_DACL_PROTECTED);
  held.reset(nullptr);
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

TEST(TemporaryFolder, WhatWineSaysOfTheToken) {
  const TokenRights rights = processTokenRights();
  std::printf("token: elevated %d, Administrators enabled %d\n", rights.elevated,
              rights.administratorsEnabled);
  EXPECT_TRUE(rights.administratorsEnabled) << "the tests' user is an administrator";
}

// The plug-in as the installer loads it: its own import, the test
// library beside it, is found there (not in this program's folder, where
// the build put it too: it is loaded from a copy).
TEST(PluginLoading, ImportsComeFromThePluginsOwnFolder) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring bin = self;
  bin.resize(bin.find_last_of(L'\\'));
  TempDir dir;
  const std::wstring folder = wide(dir.path());
  ASSERT_TRUE(CopyFileW((bin + L"\\install_test_plugin.dll").c_str(),
                        (folder + L"\\install-plugin.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((bin + L"\\install_test_plugin_dep.dll").c_str(),
                        (folder + L"\\install_test_plugin_dep.dll").c_str(), FALSE));
  restrictDllSearchToSystem();
  {
    ScopedLibrary plugin(loadLibraryFromItsFolder((folder + L"\\install-plugin.dll").c_str()));
    ASSERT_TRUE(static_cast<bool>(plugin)) << "error " << GetLastError();
    HMODULE dependency = GetModuleHandleW(L"install_test_plugin_dep.dll");
    ASSERT_NE(dependency, nullptr);
    wchar_t from[MAX_PATH] = {};
    GetModuleFileNameW(dependency, from, MAX_PATH);
    EXPECT_EQ(_wcsicmp(from, (folder + L"\\install_test_plugin_dep.dll").c_str()), 0);
  }
}

}  // namespace
