// Win32 only: setup.exe's extraction folder (kernel32 file calls).
#include "setup/win32/extraction_folder.h"
#include "tests/support/temp_dir.h"

#include "common/platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs createExtractionFolder, removeFolderTree and SetupPath, the first two on real folders below
// a temporary one. setScript loads the numbers that scripted then hands out in place of the
// system's generator, so a test decides which names are tried and reads from drawn how many were.
// Both variables outlive a single test, so setScript has to run before each call that uses
// scripted.
std::wstring wide(const std::string& utf8) {
  std::wstring out;
  for (char c : utf8) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += *text == L'\\' ? '/' : static_cast<char>(*text);
  return out;
}

// The numbers the next createExtractionFolder call draws.
std::vector<unsigned long long> script;
std::size_t drawn = 0;
bool scripted(unsigned long long& value) {
  // Running out acts as a random source that fails, which ends createExtractionFolder's loop.
  if (drawn >= script.size()) return false;
  value = script[drawn++];
  return true;
}
void setScript(std::vector<unsigned long long> values) {
  script = std::move(values);
  drawn = 0;
}

TEST(ExtractionFolder, IsNewAndNeverOneThatExists) {
  TempDir temp;
  const std::wstring parent = wide(temp.path()) + L"\\";
  // The first two names are taken, by a folder with someone's file in it
  // and by a file: both are left alone and the third name is used.
  makeFolder(temp / "setup-00000000000000ab");
  writeFile(temp / "setup-00000000000000ab/planted.exe", "planted");
  writeFile(temp / "setup-00000000000000cd", "a file");
  // Numbers are padded to 16 digits, so 0xab asks for setup-00000000000000ab, which is taken.
  setScript({0xab, 0xcd, 0x0123456789abcdefULL});
  SetupPath folder;
  ASSERT_TRUE(createExtractionFolder(parent.c_str(), &scripted, folder));
  EXPECT_EQ(narrow(folder.c_str()), temp / "setup-0123456789abcdef");
  EXPECT_EQ(drawn, 3u);
  EXPECT_EQ(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(readFile(temp / "setup-00000000000000ab/planted.exe"), "planted");
  EXPECT_EQ(readFile(temp / "setup-00000000000000cd"), "a file");
  EXPECT_TRUE(removeFolderTree(folder));
}

TEST(ExtractionFolder, FailsWithoutAFolder) {
  TempDir temp;
  const std::wstring parent = wide(temp.path()) + L"\\";
  const std::wstring missingParent = wide(temp.path()) + L"\\missing\\";
  // This adds 241 characters and the folder name another 22, so the path passes 260 even before
  // the temporary folder's own length counts.
  const std::wstring longParent = parent + std::wstring(240, L'x') + L"\\";
  // Each draw of 1 in the last case meets this folder, so all 64 attempts end in
  // ERROR_ALREADY_EXISTS.
  makeFolder(temp / "setup-0000000000000001");
  struct Case {
    const char* what;
    const std::wstring& parent;
    std::vector<unsigned long long> numbers;
    // Tells giving up at once from trying again: with a missing parent the first error is not
    // ERROR_ALREADY_EXISTS, so the 3 is left undrawn.
    std::size_t drawn;
  } cases[] = {
      {"no random numbers", parent, {}, 0},
      {"the parent folder is missing", missingParent, {2, 3}, 1},
      {"the path is too long", longParent, {2}, 1},
      {"every name is taken", parent, std::vector<unsigned long long>(64, 1), 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setScript(c.numbers);
    SetupPath folder;
    EXPECT_FALSE(createExtractionFolder(c.parent.c_str(), &scripted, folder));
    EXPECT_EQ(folder.length(), 0);
    EXPECT_EQ(drawn, c.drawn);
  }
}

TEST(ExtractionFolder, RandomNamesDiffer) {
  TempDir temp;
  const std::wstring parent = wide(temp.path()) + L"\\";
  SetupPath first, second;
  ASSERT_TRUE(createExtractionFolder(parent.c_str(), &systemRandom, first));
  // The first folder still exists here, so an equal draw would be given up for another; a source
  // stuck on one number would use up its attempts and fail.
  ASSERT_TRUE(createExtractionFolder(parent.c_str(), &systemRandom, second));
  EXPECT_NE(narrow(first.c_str()), narrow(second.c_str()));
  EXPECT_TRUE(removeFolderTree(first));
  EXPECT_TRUE(removeFolderTree(second));
}

TEST(ExtractionFolder, RemovalTakesEverythingAndWaitsForFilesInUse) {
  TempDir temp;
  const std::string root = temp / "setup-tree";
  makeFolder(root);
  makeFolder(root + "/sub");
  makeFolder(root + "/sub/deeper");
  writeFile(root + "/frontend.exe", "x");
  writeFile(root + "/sub/deeper/log.txt", "y");
  writeFile(root + "/read-only.txt", "z");
  // DeleteFileW refuses a read-only file, so removal works only if the attribute is cleared first.
  SetFileAttributesW(wide(root + "/read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  writeFile(root + "/installer.exe", "still running");
  SetupPath folder;
  ASSERT_TRUE(folder.append(wide(root).c_str()));

  // A file held open without delete sharing, as a running program's is.
  HANDLE held = CreateFileW(wide(root + "/installer.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(removeFolderTree(folder));
  EXPECT_EQ(readFile(root + "/installer.exe"), "still running");
  EXPECT_EQ(readFile(root + "/frontend.exe"), "<missing>");
  EXPECT_EQ(GetFileAttributesW(wide(root + "/sub").c_str()), INVALID_FILE_ATTRIBUTES);
  CloseHandle(held);
  // removeFolderTree makes one pass and does not wait, so it is called again once the file is
  // free; this pass finds only installer.exe left.
  EXPECT_TRUE(removeFolderTree(folder));
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SetupPath, AppendsWithinItsCapacity) {
  SetupPath path;
  ASSERT_TRUE(path.append(L"C:\\t\\setup-"));
  ASSERT_TRUE(path.appendHex(0xfedcba9876543210ULL, 16));
  EXPECT_EQ(narrow(path.c_str()), "C:/t/setup-fedcba9876543210");
  path.truncate(4);
  EXPECT_EQ(narrow(path.c_str()), "C:/t");
  // With the 4 characters already in the path this makes exactly kCapacity, which is refused; one
  // character less fits and gives the longest length, kCapacity - 1.
  const std::wstring tooLong(SetupPath::kCapacity - 4, L'x');
  EXPECT_FALSE(path.append(tooLong.c_str()));
  EXPECT_EQ(narrow(path.c_str()), "C:/t");
  EXPECT_TRUE(path.append(tooLong.substr(1).c_str()));
  EXPECT_EQ(path.length(), SetupPath::kCapacity - 1);
  EXPECT_FALSE(path.appendHex(1, 1));
}

}  // namespace
