// Win32 only: the setup pipe's server end against a real client end, and
// the small Win32 pieces of the front end (kernel32, advapi32).
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/win32/access_check.h"
#include "frontend/win32/process_search.h"
#include "frontend/win32/program_folder.h"
#include "frontend/win32/setup_pipe.h"
#include "frontend/win32/win32_dialog_services.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The process id keeps test programs running at the same time apart. Tests within one process
// share the name, so each must release its server before the next begins.
std::wstring uniquePipeName() {
  return L"\\\\.\\pipe\\zet-frontend-test-" + std::to_wstring(GetCurrentProcessId());
}

// A client end opens in byte mode and has to be switched to message reads. When nothing can be
// opened, the wrapper receives INVALID_HANDLE_VALUE, and the tests rely on it then testing false.
ScopedKernelHandle openClient(const std::wstring& name) {
  HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (client != INVALID_HANDLE_VALUE) SetNamedPipeHandleState(client, &mode, nullptr, nullptr);
  return ScopedKernelHandle(client);
}

bool runsOnWine() {
  // Wine's ntdll exports this function and that of Windows does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(SetupPipeTest, SecondServerOfTheSameNameIsRefused) {
  const std::wstring name = uniquePipeName();
  Win32SetupPipe first, second;
  ASSERT_TRUE(first.create(name.c_str()));
  const bool secondCreated = second.create(name.c_str());
  // Wine 8 does not enforce the first-instance flag; the rule that a refused
  // create starts no installer is shown on the fakes.
  if (secondCreated && runsOnWine()) GTEST_SKIP() << "first-instance flag not enforced by Wine";
  EXPECT_FALSE(secondCreated);
  // Once the first server has let go of the name, the server refused before can create it.
  first.close();
  EXPECT_TRUE(second.create(name.c_str()));
}

TEST(SetupPipeTest, MessagesBothWaysAndTheEndOfTheStream) {
  const std::wstring name = uniquePipeName();
  Win32SetupPipe server;
  ASSERT_TRUE(server.create(name.c_str()));
  const unsigned char one[4] = {1, 0, 0, 0};
  // This write is not queued for later: the reads below find one number message and then the path,
  // with no second number between them.
  EXPECT_EQ(server.write(one, 4), SetupPipeServer::WriteResult::NoClientYet);

  ScopedKernelHandle client = openClient(name);
  ASSERT_TRUE(client);
  EXPECT_EQ(server.write(one, 4), SetupPipeServer::WriteResult::Written);
  EXPECT_EQ(server.write("C:\\x", 4), SetupPipeServer::WriteResult::Written);
  unsigned char got[8] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(client.get(), got, 4, &n, nullptr));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(got[0], 1);
  // There is room for eight bytes, but the read ends with the four-byte message.
  ASSERT_TRUE(ReadFile(client.get(), got, 8, &n, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), "C:\\x");

  // The number travels with its low byte first: 42 + 1 * 256 = 298.
  const unsigned char value[4] = {42, 1, 0, 0};
  ASSERT_TRUE(WriteFile(client.get(), value, 4, &n, nullptr));
  std::uint32_t read = 0;
  EXPECT_TRUE(server.read(read));
  EXPECT_EQ(read, 298u);
  // With the client end closed, read() reports failure, which is how the server learns that the
  // stream has ended.
  client.reset(nullptr);
  EXPECT_FALSE(server.read(read));
}

TEST(SetupPipeTest, ClosingTheServerEndFailsTheClientsRead) {
  const std::wstring name = uniquePipeName();
  Win32SetupPipe server;
  ASSERT_TRUE(server.create(name.c_str()));
  ScopedKernelHandle client = openClient(name);
  ASSERT_TRUE(client);
  server.close();
  unsigned char got[4] = {};
  DWORD n = 0;
  // The read must fail at once instead of waiting for data that can no longer come.
  EXPECT_FALSE(ReadFile(client.get(), got, 4, &n, nullptr));
  // After the close nobody can connect any more.
  EXPECT_FALSE(openClient(name));
}

// Only the helper's own path is ever quoted. The program path follows the first space bare, even
// when it contains spaces itself.
TEST(Win32PartsTest, HelperCommandLineQuotesOnlyAPathWithASpace) {
  EXPECT_EQ(std::wstring(helperCommandLine(L"C:\\Zet Setup\\64bitrunning.exe",
                                           L"C:\\Program Files\\Zet\\demo.exe")
                             .c_str()),
            L"\"C:\\Zet Setup\\64bitrunning.exe\" C:\\Program Files\\Zet\\demo.exe");
  EXPECT_EQ(
      std::wstring(helperCommandLine(L"C:\\Setup\\64bitrunning.exe", L"C:\\a b\\c.exe").c_str()),
      L"C:\\Setup\\64bitrunning.exe C:\\a b\\c.exe");
  const std::wstring longPath(900, L'x');
  // The result is cut to 779 characters: eight for the helper's path, one space and the first 770
  // of the 900 letters.
  EXPECT_EQ(helperCommandLine(L"C:\\h.exe", longPath.c_str()).length(), 779u);
}

TEST(Win32PartsTest, ProgramFolderAndAccess) {
  const WideText folder = programFolder();
  ASSERT_FALSE(folder.empty());
  // The folder comes without a trailing backslash, so code that appends a file name must supply
  // the separator.
  EXPECT_NE(folder[folder.length() - 1], L'\\');
  EXPECT_TRUE(hasReadWriteAccess(folder.c_str()));
  EXPECT_FALSE(hasReadWriteAccess(L"C:\\no such folder\\at all"));
  EXPECT_FALSE(defaultInstallBase().empty());
}

TEST(Win32PartsTest, RunningCheckFindsThisProgramExactly) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const Utf8Text path = toUtf8(self);
  EXPECT_TRUE(isProgramRunningFrom(path.c_str()));
  std::string other = path.c_str();
  // Flipping the last letter's case gives a path that Windows would take for the same file, yet
  // the check must not match it: the comparison is by exact characters.
  other.back() = other.back() == 'e' ? 'E' : 'e';  // differs only in letter case
  EXPECT_FALSE(isProgramRunningFrom(other.c_str()));
  EXPECT_FALSE(isProgramRunningFrom("C:\\nowhere\\demo.exe"));
}

}  // namespace
