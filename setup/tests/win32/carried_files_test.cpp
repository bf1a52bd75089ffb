// Win32 only: setup.exe's carried files, written from this test binary's
// own resources (kernel32 file and resource calls).
#include "setup/win32/carried_files.h"
#include "tests/support/temp_dir.h"

#include "common/platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Extracts the files carried in this test program's own resources into a fresh temporary folder
// and checks the results on disk. The tests write names as UTF-8 with forward slashes; wide and
// pathOf turn them into the backslashed UTF-16 paths that extractCarriedFiles takes. The failing
// runs cover a name already taken, a missing folder and a module without a list, and a table
// checks the name rule alone.
std::wstring wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], static_cast<int>(out.size()));
  // The length of -1 makes the count include the terminating zero: "a/b" gives 4 and is cut to 3.
  // A failed conversion gives 0 and so an empty string.
  out.resize(n > 0 ? n - 1 : 0);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

SetupPath pathOf(const std::string& utf8) {
  SetupPath path;
  path.append(wide(utf8).c_str());
  return path;
}

TEST(CarriedFiles, AreWrittenUnderTheirNames) {
  TempDir temp;
  makeFolder(temp / "out");
  ASSERT_TRUE(extractCarriedFiles(GetModuleHandleW(nullptr), pathOf(temp / "out")));
  EXPECT_EQ(readFile(temp / "out/frontend.exe"), "MZ stand-in\n");
  EXPECT_EQ(readFile(temp / "out/notes \xc3\xbc.txt"),
            "gr\xc3\xbc\xc3\x9f"
            "e\n");
}

TEST(CarriedFiles, NeverOpenAFileThatExists) {
  TempDir temp;
  makeFolder(temp / "out");
  // This name is in the carried list, so CREATE_NEW fails on it.
  writeFile(temp / "out/notes \xc3\xbc.txt", "planted");
  EXPECT_FALSE(extractCarriedFiles(GetModuleHandleW(nullptr), pathOf(temp / "out")));
  EXPECT_EQ(readFile(temp / "out/notes \xc3\xbc.txt"), "planted");
}

TEST(CarriedFiles, FailWithoutTheirFolderOrResources) {
  TempDir temp;
  EXPECT_FALSE(extractCarriedFiles(GetModuleHandleW(nullptr), pathOf(temp / "missing")));
  // kernel32 carries no list of names.
  EXPECT_FALSE(extractCarriedFiles(GetModuleHandleW(L"kernel32.dll"), pathOf(temp.path())));
}

TEST(CarriedFiles, NamesArePlainFileNames) {
  const struct {
    const wchar_t* name;
    bool plain;
  } cases[] = {
      {L"frontend.exe", true}, {L"uninstall \u00fc.exe", true},
      {L".hidden", true},      {L"", false},
      {L".", false},           {L"..", false},
      {L"..\\x.exe", false},   {L"a/b", false},
      {L"C:x", false},         {L"file:stream", false},
      {L"line\nfeed", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isPlainFileName(c.name), c.plain) << testing::PrintToString(std::wstring(c.name));
}

}  // namespace
