// Win32 only (kernel32 Toolhelp and process calls).
// 64bitrunning.exe: a 64-bit program that answers whether a process runs
// from the path given after its own path and one space. Exit code 1: yes,
// 0: no (also when nothing is given or no process list can be had). A
// 32-bit process cannot read the image paths of 64-bit ones, so the 32-bit
// front end asks this helper on 64-bit Windows.
//
// It needs nothing of the C runtime but wcscmp, so it is linked without the
// runtime's start-up code (helper64/CMakeLists.txt): the system starts it
// at processCheckEntry, and it ends with ExitProcess and its answer.
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/helper64/expected_path.h"

#include <cwchar>
#include <tlhelp32.h>

namespace {

bool runsFrom(DWORD processId, const wchar_t* expected) {
  const ScopedKernelHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  return QueryFullProcessImageNameW(process.get(), 0, image, &length) &&
         std::wcscmp(image, expected) == 0;
}

int answer() {
  restrictDllSearchToSystem();
  const wchar_t* expected = expectedPathFromCommandLine(GetCommandLineW());
  if (*expected == 0) return 0;
  const ScopedKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int running = 0;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more && !running;
       more = Process32NextW(snapshot.get(), &entry)) {
    running = runsFrom(entry.th32ProcessID, expected) ? 1 : 0;
  }
  return running;
}

}  // namespace

extern "C" [[noreturn]] void processCheckEntry() { ExitProcess(static_cast<UINT>(answer())); }
