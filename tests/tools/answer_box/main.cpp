// A test tool that answers a message box of another program:
//   answer_box.exe TITLE yes|no [TIMEOUT_S] [--run PROGRAM [ARGS...]]
// With --run it first starts PROGRAM (quoted) followed by ARGS joined with
// blanks and not quoted, so that ARGS arrive as the program's argument
// text. Then it waits (default 30 s) for a top-level message box titled
// TITLE, prints the box's text on standard output as UTF-8, presses Yes or
// No (or OK when that is the only button) and exits 0; it exits 1 on
// time-out and 2 on a usage or start error.
#include "common/platform/win32/windows_api.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Found {
  std::wstring text;
};

BOOL CALLBACK findText(HWND child, LPARAM context) {
  wchar_t className[32] = {};
  GetClassNameW(child, className, 32);
  if (_wcsicmp(className, L"Static") != 0) return TRUE;
  wchar_t text[4096] = {};
  if (GetWindowTextW(child, text, 4096) <= 0) return TRUE;  // the icon has no text
  reinterpret_cast<Found*>(context)->text = text;
  return FALSE;
}

void printUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n > 1) {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(n - 1), stdout);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool startProgram(int argc, wchar_t** argv, int first) {
  std::wstring commandLine = L"\"" + std::wstring(argv[first]) + L"\"";
  for (int i = first + 1; i < argc; ++i) commandLine += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[first], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "answer_box: cannot start the program (error %lu)\n", GetLastError());
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: answer_box TITLE yes|no [TIMEOUT_S] [--run PROGRAM [ARGS]]\n");
    return 2;
  }
  const bool yes = std::wcscmp(argv[2], L"yes") == 0;
  if (!yes && std::wcscmp(argv[2], L"no") != 0) return 2;
  int next = 3;
  long timeoutSeconds = 30;
  if (next < argc && std::wcscmp(argv[next], L"--run") != 0)
    timeoutSeconds = std::wcstol(argv[next++], nullptr, 10);
  if (next < argc) {
    if (std::wcscmp(argv[next], L"--run") != 0 || next + 1 >= argc) return 2;
    if (!startProgram(argc, argv, next + 1)) return 2;
  }

  // Polled every 10 ms, so that the tool adds little to a timed run: the
  // box counts as ready once it is visible with its text and its buttons
  // (the box fills them in before it is shown).
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutSeconds * 1000);
  HWND box = nullptr;
  HWND button = nullptr;
  int id = 0;
  Found found;
  for (;;) {
    box = FindWindowW(L"#32770", argv[1]);
    if (box != nullptr && IsWindowVisible(box)) {
      found = Found();
      EnumChildWindows(box, findText, reinterpret_cast<LPARAM>(&found));
      id = yes ? IDYES : IDNO;
      button = GetDlgItem(box, id);
      if (button == nullptr) {
        id = IDOK;
        button = GetDlgItem(box, id);
      }
      const bool anyButton =
          GetDlgItem(box, IDYES) || GetDlgItem(box, IDNO) || GetDlgItem(box, IDOK);
      if (!found.text.empty() && anyButton) break;
    }
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      std::fprintf(stderr, "answer_box: no window titled as asked\n");
      return 1;
    }
    Sleep(10);
  }
  printUtf8(found.text);
  if (button == nullptr) {
    std::fprintf(stderr, "answer_box: the box has no button to press\n");
    return 2;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  // Should the click not have reached it, the command does the same.
  for (int i = 0; i < 500 && IsWindow(box); ++i) {
    if (i == 100)
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    Sleep(10);
  }
  return 0;
}
