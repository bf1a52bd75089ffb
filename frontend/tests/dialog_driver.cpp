// Win32 only: dialog_driver.exe drives the real setup dialog as a person
// would, through its controls, and reports each step on standard output
// (user32, kernel32).
//
//   dialog_driver.exe FRONTEND_DIR [--desktop on|off] [--finish close|launch]
//                     [--expect finished|message|choosing] [--shots DIR] [--timeout SECONDS]
//                     [--location PATH] [--retry-location PATH]
//   dialog_driver.exe --setup SETUP_EXE [the same options]
//     starts SETUP_EXE (in its own folder) instead, drives the frontend.exe
//     it starts, and afterwards waits for SETUP_EXE to end; extra lines:
//     extracted <folder> / setup exit <code> / folder removed|left
//   dialog_driver.exe --sleep SECONDS   (stands in for a running product)
//   dialog_driver.exe --hold-file PATH SECONDS
//     opens PATH sharing reading only (so it cannot be deleted), prints
//     "file held" and keeps it open for SECONDS
//   dialog_driver.exe --hold-pipe NAME INSTANCES SECONDS
//     takes the setup pipe's name first, as another program could: creates
//     \\.\pipe\NAME allowing INSTANCES instances, prints "pipe held", and
//     for SECONDS prints "client <pid>" for each client that connects
//   dialog_driver.exe --deploy PROGRAM ARGUMENT_TEXT SECONDS
//     starts PROGRAM (quoted, in its own folder) with ARGUMENT_TEXT after it
//     exactly as given, as a deployment tool does; while it runs, prints
//     "window <title>" for every visible top-level window that was not
//     there before, and at its end "exit <code>". Exit code 0 when PROGRAM
//     ended within SECONDS, 1 otherwise (it is then left running)
//   dialog_driver.exe --ask-helper HELPER_EXE EXPECTED_PATH
//     starts the 64-bit check program as frontend.exe does (same command
//     line) and prints "helper <exit code>"
//
// Starts FRONTEND_DIR\frontend.exe with FRONTEND_DIR as its working folder,
// finds the window "<productDisplayName> - Install" (the name is read from
// FRONTEND_DIR\install.properties), reads the location text, sets the
// desktop box (default: left as proposed), clicks Install and follows the
// progress until "Installation Complete" or a message box. On the Finished
// page it clicks "Close" (default) or "Launch Application"; a message box is
// read and confirmed, and then the dialog, if still open, is closed with
// Esc. With --expect choosing it closes the dialog with Esc on the Choosing
// page instead of installing. --location replaces the proposed location
// text before Install is clicked (as picking a folder with "Change..."
// would; the shield is not updated). --retry-location: after a failure
// message and the Choosing page, the location is set to PATH and Install is
// clicked once more, and the outcome of that second attempt is the one that
// counts. Lines printed:
//   started <pid> / window <title> / location <text> / desktop on|off /
//   page choosing|installing|finished / progress <n> / message <caption>: <text>
//   / set location <text> / retry
//   (line feeds written as \n) / clicked close|launch / exit <code> / result ok|failed
// With --shots DIR, on each page it creates DIR\<page>.ready and waits up
// to 60 s for DIR\<page>.done, so that a script outside can take a
// screenshot; during the Installing shot the dialog's thread is suspended
// so the page stays on screen. Exit code 0 when the outcome was the one
// expected (default: finished), 1 otherwise, 2 on a usage error.
#include "common/install_settings.h"
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/resource_ids.h"
#include "frontend/win32/process_search.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Options {
  std::wstring frontendDir;
  std::wstring setupExe;  // --setup: the program that starts frontend.exe
  int desktop = -1;       // -1: leave as proposed
  bool launch = false;
  bool expectFinished = true;
  bool expectChoosing = false;
  std::wstring shots;
  DWORD timeoutMs = 120000;
  std::wstring location;
  std::wstring retryLocation;
};

std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
  return out;
}

void say(const char* what, const std::wstring& text = std::wstring()) {
  std::string line = what;
  if (!text.empty()) line += " " + utf8(text);
  std::string escaped;
  for (char c : line) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::printf("%s\n", escaped.c_str());
  std::fflush(stdout);
}

std::wstring windowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring controlText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

bool controlShown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

void click(HWND dialog, int id) {
  // Posted, not sent: the click may open a modal message box.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

struct WindowSearch {
  DWORD processId;
  const wchar_t* title;  // null: any dialog-class window other than skip
  HWND skip;
  HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || window == search->skip || !IsWindowVisible(window)) return TRUE;
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (std::wcscmp(className, L"#32770") != 0) return TRUE;
  if (search->title != nullptr && windowText(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

HWND findWindow(DWORD processId, const wchar_t* title, HWND skip = nullptr) {
  WindowSearch search{processId, title, skip, nullptr};
  EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits up to 60 s for DIR\<page>.done after creating DIR\<page>.ready.
void pauseForShot(const Options& options, const wchar_t* page) {
  if (options.shots.empty()) return;
  const std::wstring ready = options.shots + L"\\" + page + L".ready";
  const std::wstring done = options.shots + L"\\" + page + L".done";
  DeleteFileW(done.c_str());
  ScopedKernelHandle file(CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  file.reset(nullptr);
  for (int i = 0; i < 3000 && GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(20);
  DeleteFileW(ready.c_str());
  DeleteFileW(done.c_str());
}

bool parseOptions(int argc, wchar_t** argv, Options& options) {
  int first = 2;
  if (argc >= 3 && std::wstring(argv[1]) == L"--setup") {
    options.setupExe = argv[2];
    first = 3;
  } else if (argc >= 2) {
    options.frontendDir = argv[1];
  } else {
    return false;
  }
  for (int i = first; i + 1 < argc; i += 2) {
    const std::wstring name = argv[i], value = argv[i + 1];
    if (name == L"--desktop" && (value == L"on" || value == L"off"))
      options.desktop = value == L"on" ? 1 : 0;
    else if (name == L"--finish" && (value == L"close" || value == L"launch"))
      options.launch = value == L"launch";
    else if (name == L"--expect" &&
             (value == L"finished" || value == L"message" || value == L"choosing")) {
      options.expectFinished = value == L"finished";
      options.expectChoosing = value == L"choosing";
    } else if (name == L"--shots") options.shots = value;
    else if (name == L"--location") options.location = value;
    else if (name == L"--retry-location") options.retryLocation = value;
    else if (name == L"--timeout")
      options.timeoutMs = static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, 10)) * 1000;
    else return false;
  }
  return ((argc - first) % 2) == 0;
}

std::wstring productTitle(const std::wstring& frontendDir) {
  const std::string properties = utf8(frontendDir + L"\\install.properties");
  try {
    InstallSettings settings(properties.c_str());
    const char* name = settings.productDisplayName ? settings.productDisplayName : "";
    return wide(name) + L" - Install";
  } catch (...) {
    return L" - Install";
  }
}

enum class Outcome { Finished, Message, Closed, Vanished, TimedOut };

std::wstring folderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// The process that `parent` started from a program named frontend.exe, or
// 0 when there is none yet.
DWORD frontendStartedBy(DWORD parent) {
  ScopedKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, L"frontend.exe") == 0)
      return entry.th32ProcessID;
  }
  return 0;
}

// Reads and confirms the message box; true when there was one.
bool takeMessage(DWORD processId, HWND dialog) {
  HWND box = findWindow(processId, nullptr, dialog);
  if (box == nullptr) return false;
  Sleep(100);  // let it paint
  say("message", windowText(box) + L": " + controlText(box, 0xFFFF));
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  for (int i = 0; i < 250 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(20);
  return true;
}

void suspendThread(DWORD threadId, bool suspend) {
  ScopedKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
  if (!thread) return;
  if (suspend) SuspendThread(thread.get());
  else ResumeThread(thread.get());
}

// Follows one attempt after Install was clicked: the progress, then the
// Finished page (clicked as asked) or a failure message (read and confirmed).
template <typename TimeLeft, typename Exited>
Outcome followInstall(const Options& options, DWORD pid, HWND dialog, TimeLeft timeLeft,
                      Exited exited) {
  Outcome outcome = Outcome::TimedOut;
  const DWORD dialogThread = GetWindowThreadProcessId(dialog, nullptr);
  bool installingSeen = false;
  DWORD installingSince = 0;
  std::wstring lastStatus;
  while (timeLeft() && outcome == Outcome::TimedOut) {
    if (!IsWindow(dialog) || exited()) {
      // "Already Running" hides the dialog and ends it after the message.
      outcome = Outcome::Vanished;
      break;
    }
    if (takeMessage(pid, dialog)) {
      outcome = Outcome::Message;
      // Any further box (a second message) is read and confirmed too.
      for (int i = 0; i < 20; ++i) {
        if (takeMessage(pid, dialog)) i = 0;
        if (!IsWindow(dialog) || !IsWindowVisible(dialog) ||
            controlShown(dialog, IDC_INSTALL_BUTTON))
          break;
        Sleep(50);
      }
      break;
    }
    const std::wstring status = controlText(dialog, IDC_STATUS_LINE);
    if (controlShown(dialog, IDC_STATUS_LINE) && status != lastStatus) {
      lastStatus = status;
      const wchar_t* percent = std::wcsstr(status.c_str(), L"% Complete");
      if (percent != nullptr) say("progress", status.substr(0, percent - status.c_str()));
    }
    if (!installingSeen && controlShown(dialog, IDC_PROGRESS_BAR) &&
        !controlShown(dialog, IDC_CLOSE_BUTTON)) {
      installingSeen = true;
      installingSince = GetTickCount();
      say("page installing");
    }
    if (installingSeen && installingSince != 0 && !options.shots.empty() &&
        (status != L"0% Complete" || GetTickCount() - installingSince > 1500) &&
        !controlShown(dialog, IDC_CLOSE_BUTTON)) {
      // Keep the page on screen while the shot is taken.
      installingSince = 0;
      suspendThread(dialogThread, true);
      pauseForShot(options, L"installing");
      suspendThread(dialogThread, false);
    }
    if (controlShown(dialog, IDC_CLOSE_BUTTON) && controlShown(dialog, IDC_LAUNCH_BUTTON) &&
        status == L"Installation Complete") {
      say("page finished");
      outcome = Outcome::Finished;
      Sleep(200);
      pauseForShot(options, L"finished");
      say(options.launch ? "clicked launch" : "clicked close");
      click(dialog, options.launch ? IDC_LAUNCH_BUTTON : IDC_CLOSE_BUTTON);
      break;
    }
    Sleep(10);
  }
  return outcome;
}

}  // namespace

// The visible top-level windows of the desktop.
BOOL CALLBACK collectVisible(HWND window, LPARAM list) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> visibleWindows() {
  std::vector<HWND> windows;
  EnumWindows(&collectVisible, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

int deploy(const std::wstring& program, const std::wstring& arguments, DWORD seconds) {
  std::vector<HWND> seen = visibleWindows();
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  const std::wstring folder = folderOf(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &started)) {
    say("start failed");
    return 1;
  }
  ScopedKernelHandle process(started.hProcess);
  ScopedKernelHandle thread(started.hThread);
  const DWORD deadline = GetTickCount() + seconds * 1000;
  bool ended = false;
  while (!ended && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    ended = WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0;
    for (HWND window : visibleWindows()) {
      if (std::find(seen.begin(), seen.end(), window) != seen.end()) continue;
      seen.push_back(window);
      say("window", windowText(window));
    }
  }
  if (!ended) {
    say("still running");
    return 1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  say("exit", std::to_wstring(code));
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  // A stand-in for a product's main program that keeps running for a while.
  if (argc == 3 && std::wstring(argv[1]) == L"--sleep") {
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000);
    return 0;
  }
  if (argc == 4 && std::wstring(argv[1]) == L"--hold-file") {
    ScopedKernelHandle file(CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    say(file ? "file held" : "file not opened");
    if (file) Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) * 1000);
    return file ? 0 : 1;
  }
  if (argc == 5 && std::wstring(argv[1]) == L"--hold-pipe") {
    const std::wstring name = L"\\\\.\\pipe\\" + std::wstring(argv[2]);
    const DWORD instances = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    ScopedKernelHandle pipe(
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT, instances, 1024,
                         1024, 0, nullptr));
    if (!pipe) {
      say("pipe not created");
      return 1;
    }
    say("pipe held");
    const DWORD end =
        GetTickCount() + static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)) * 1000;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
      // Non-blocking: fails with ERROR_PIPE_CONNECTED once a client is in,
      // or ERROR_NO_DATA when it has come and gone already.
      const DWORD error =
          ConnectNamedPipe(pipe.get(), nullptr) ? ERROR_PIPE_CONNECTED : GetLastError();
      if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
        ULONG client = 0;
        GetNamedPipeClientProcessId(pipe.get(), &client);
        say("client", std::to_wstring(client));
        DisconnectNamedPipe(pipe.get());
      }
      Sleep(20);
    }
    return 0;
  }
  if (argc == 5 && std::wstring(argv[1]) == L"--deploy")
    return deploy(argv[2], argv[3], static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)));
  if (argc == 4 && std::wstring(argv[1]) == L"--ask-helper") {
    auto commandLine = helperCommandLine(argv[2], argv[3]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &started)) {
      say("helper not started");
      return 1;
    }
    ScopedKernelHandle process(started.hProcess);
    ScopedKernelHandle thread(started.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    say("helper", std::to_wstring(code));
    return 0;
  }
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: dialog_driver FRONTEND_DIR [--desktop on|off] [--finish close|launch] "
                 "[--expect finished|message|choosing] [--shots DIR] [--timeout SECONDS]\n"
                 "       dialog_driver --setup SETUP_EXE [the same options]\n");
    return 2;
  }
  const bool viaSetup = !options.setupExe.empty();
  const std::wstring program =
      viaSetup ? options.setupExe : options.frontendDir + L"\\frontend.exe";
  const std::wstring workingFolder = viaSetup ? folderOf(options.setupExe) : options.frontendDir;
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.c_str(), &startup, &started)) {
    say("start failed");
    say("result failed");
    return 1;
  }
  ScopedKernelHandle process(started.hProcess);
  ScopedKernelHandle mainThread(started.hThread);
  say("started", std::to_wstring(started.dwProcessId));
  ScopedKernelHandle setup;
  if (viaSetup) {
    // setup.exe unpacks and starts frontend.exe; from then on that one is
    // driven, and setup.exe is waited for at the end.
    setup = std::move(process);
    DWORD child = 0;
    for (int i = 0; i < 3000 && (child = frontendStartedBy(started.dwProcessId)) == 0 &&
                    WaitForSingleObject(setup.get(), 0) == WAIT_TIMEOUT;
         ++i)
      Sleep(20);
    process.reset(child ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, child)
                        : nullptr);
    wchar_t image[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, image, &length)) {
      say("frontend not started");
      say("result failed");
      return 1;
    }
    options.frontendDir = folderOf(image);
    say("extracted", options.frontendDir);
    started.dwProcessId = child;
  }
  const DWORD pid = started.dwProcessId;
  const DWORD deadline = GetTickCount() + options.timeoutMs;
  auto timeLeft = [&] { return static_cast<LONG>(deadline - GetTickCount()) > 0; };
  auto exited = [&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; };

  const std::wstring title = productTitle(options.frontendDir);
  HWND dialog = nullptr;
  bool earlyMessage = false;
  while (timeLeft() && !exited() && (dialog = findWindow(pid, title.c_str())) == nullptr) {
    // A box before any dialog: frontend failed before it could show one.
    HWND other = findWindow(pid, nullptr);
    if (other != nullptr && windowText(other) != title) {
      earlyMessage = true;
      break;
    }
    Sleep(20);
  }
  Outcome outcome = Outcome::TimedOut;
  if (dialog == nullptr) {
    outcome = exited() ? Outcome::Vanished : Outcome::TimedOut;
    // frontend may have shown a message before any dialog (settings failed).
    if (earlyMessage && takeMessage(pid, nullptr)) outcome = Outcome::Message;
  } else {
    say("window", windowText(dialog));
    Sleep(200);  // let the dialog finish painting
    say("location", controlText(dialog, IDC_LOCATION_TEXT));
    if (options.desktop >= 0) {
      const bool checked = IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON_BOX) == BST_CHECKED;
      if (checked != (options.desktop == 1))
        SendDlgItemMessageW(dialog, IDC_DESKTOP_ICON_BOX, BM_CLICK, 0, 0);
    }
    say(IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON_BOX) == BST_CHECKED ? "desktop on"
                                                                        : "desktop off");
    if (!options.location.empty()) {
      SetDlgItemTextW(dialog, IDC_LOCATION_TEXT, options.location.c_str());
      say("set location", options.location);
    }
    say("page choosing");
    pauseForShot(options, L"choosing");
    if (options.expectChoosing) {
      click(dialog, IDC_CANCEL_COMMAND);
      outcome = Outcome::Closed;
    } else {
      click(dialog, IDC_INSTALL_BUTTON);
      outcome = followInstall(options, pid, dialog, timeLeft, exited);
    }
    if (outcome == Outcome::Message && !options.retryLocation.empty() && IsWindow(dialog) &&
        IsWindowVisible(dialog)) {
      for (int i = 0; i < 100 && !controlShown(dialog, IDC_INSTALL_BUTTON); ++i) Sleep(20);
      say("page", controlShown(dialog, IDC_INSTALL_BUTTON) ? L"choosing" : L"other");
      SetDlgItemTextW(dialog, IDC_LOCATION_TEXT, options.retryLocation.c_str());
      say("set location", options.retryLocation);
      say("retry");
      click(dialog, IDC_INSTALL_BUTTON);
      outcome = followInstall(options, pid, dialog, timeLeft, exited);
    }
    if (outcome == Outcome::Message && IsWindow(dialog) && IsWindowVisible(dialog)) {
      // After a failure message the dialog restores the Choosing page.
      for (int i = 0; i < 100 && !controlShown(dialog, IDC_INSTALL_BUTTON); ++i) Sleep(20);
      say("page", controlShown(dialog, IDC_INSTALL_BUTTON) ? L"choosing" : L"other");
      click(dialog, IDC_CANCEL_COMMAND);
    }
  }
  if (outcome == Outcome::TimedOut) say("timed out");
  if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
    say("frontend still running; ending it");
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  say("exit", std::to_wstring(code));
  bool setupOk = true;
  if (setup) {
    // setup.exe removes its folder once frontend.exe (and any installer.exe
    // started from there) has ended.
    setupOk = WaitForSingleObject(setup.get(), 60000) == WAIT_OBJECT_0;
    DWORD setupCode = 0;
    GetExitCodeProcess(setup.get(), &setupCode);
    say(setupOk ? "setup exit" : "setup still running", std::to_wstring(setupCode));
    const bool left = GetFileAttributesW(options.frontendDir.c_str()) != INVALID_FILE_ATTRIBUTES;
    say(left ? "folder left" : "folder removed");
    setupOk = setupOk && !left && setupCode == code;
  }
  const bool ok = setupOk && (options.expectFinished   ? outcome == Outcome::Finished
                              : options.expectChoosing ? outcome == Outcome::Closed
                                                       : outcome == Outcome::Message);
  say(ok ? "result ok" : "result failed");
  return ok ? 0 : 1;
}
