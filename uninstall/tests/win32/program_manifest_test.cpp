// Win32 only: reads uninstall.exe's resources as data.
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Finds the uninstall.exe beside the running test, loads it as plain data without running it, and
// checks that its embedded manifest text requests administrator rights.
TEST(UninstallProgram, AsksForAdministratorRightsInItsManifest) {
  // uninstall.exe is built into the same folder as this test.
  WideText path;
  path.setLength(GetModuleFileNameW(nullptr, path.data(), WideText::kCapacity));
  ASSERT_FALSE(path.empty());
  const wchar_t* slash = wcsrchr(path.c_str(), L'\\');
  ASSERT_NE(slash, nullptr);
  // Cuts at the last backslash: C:\out\test.exe becomes C:\out before the other name is added.
  path.setLength(static_cast<std::size_t>(slash - path.c_str()));
  ASSERT_TRUE(path.append(L"\\uninstall.exe"));

  ScopedLibrary module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(static_cast<bool>(module)) << toUtf8(path.c_str()).c_str();
  HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module.get(), manifest)));
  ASSERT_NE(bytes, nullptr);
  // Built from pointer and size, because resource data need not end with a zero.
  const std::string text(bytes, SizeofResource(module.get(), manifest));
  EXPECT_NE(text.find("requestedExecutionLevel level=\"requireAdministrator\""), std::string::npos)
      << text;
}

}  // namespace
