// setup.exe: the one file a publisher ships. It carries frontend.exe,
// installer.exe, the uninstaller, 64bitrunning.exe and install.properties,
// writes them into a new folder of its own in the user's temporary folder,
// runs frontend.exe there, and removes the folder when it has ended.
//
// Its argument text goes to frontend.exe unchanged (frontend/command_line.h
// has the words). Exit codes: frontend.exe's own after a run; 24 when the
// files could not be written; 25 when frontend.exe could not be started
// (frontend/exit_code.h). Either failure is told to the user in a message
// box first, unless the command line asks for no window (/S, /PASSIVE).
//
// No C or C++ run-time library is linked (see setup_program.cmake):
// setupEntry is the process entry point and ends the process itself.
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/command_line.h"
#include "frontend/exit_code.h"
#include "setup/win32/carried_files.h"
#include "setup/win32/extraction_folder.h"
#include "setup/win32/frontend_process.h"

namespace {

constexpr DWORD kCannotWrite = static_cast<DWORD>(FrontendExit::SetupCannotWrite);
constexpr DWORD kCannotStart = static_cast<DWORD>(FrontendExit::SetupCannotStart);

const wchar_t kCaption[] = L"Setup";

// A deployment's silent run must never stop at a message box.
bool quiet = false;

void tell(const wchar_t* text) {
  if (!quiet) MessageBoxW(nullptr, text, kCaption, MB_OK | MB_ICONERROR);
}

// Removes the folder, waiting for programs started from it that are still
// running: installer.exe goes on when the dialog was closed mid-install,
// and its file cannot be deleted until it ends. After 10 minutes the rest
// is left for the system's clean-up of the temporary folder.
void removeAfterUse(const SetupPath& folder) {
  for (int attempt = 0; attempt < 6000 && !removeFolderTree(folder); ++attempt) Sleep(100);
}

DWORD run() {
  // setup.exe is usually started from a downloads folder, where others may
  // have left DLLs named like system ones: the DLLs that the system loads
  // on its behalf later (for the message box, say) come from System32 only.
  restrictDllSearchToSystem();
  const wchar_t* arguments = commandLineArguments(GetCommandLineW());
  quiet = parseSetupCommandLine(arguments).quiet();
  SetupPath temp;
  wchar_t buffer[SetupPath::kCapacity];
  const DWORD length = GetTempPathW(SetupPath::kCapacity, buffer);
  SetupPath folder;
  if (length == 0 || length >= SetupPath::kCapacity || !temp.append(buffer) ||
      !createExtractionFolder(temp.c_str(), &systemRandom, folder)) {
    tell(
        L"Setup could not create a folder for its files in the temporary folder.\n\n"
        L"Please make sure that the temporary folder exists and can be written, then try again.");
    return kCannotWrite;
  }
  if (!extractCarriedFiles(GetModuleHandleW(nullptr), folder)) {
    removeFolderTree(folder);
    tell(
        L"Setup could not write its files to the temporary folder.\n\n"
        L"Please make sure that there is enough free disk space, then try again.");
    return kCannotWrite;
  }
  DWORD exitCode = 0;
  const bool ran = runFrontend(folder, arguments, exitCode);
  removeAfterUse(folder);
  if (!ran) {
    tell(L"Setup could not start its setup program.");
    return kCannotStart;
  }
  return exitCode;
}

}  // namespace

extern "C" void setupEntry() { ExitProcess(run()); }
