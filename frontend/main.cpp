// frontend.exe: the setup window. Loads install.properties from the
// current folder, runs the setup dialog and, after "Launch Application",
// starts the installed product. Without arguments it always exits with 0.
//
// With arguments (frontend/command_line.h) a deployment runs it: /S
// installs without any window, /PASSIVE through the dialog without a
// question, /LOG= keeps a log; the exit code then tells how the run ended:
// 0, the installer's SetupStatus, or a code of frontend/exit_code.h.
#include "common/install_settings.h"
#include "common/log.h"
#include "common/platform/log_file.h"
#include "common/platform/win32/com.h"
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/windows_api.h"
#include "common/setup_status.h"
#include "frontend/command_line.h"
#include "frontend/exit_code.h"
#include "frontend/install_dialog.h"
#include "frontend/resource_ids.h"
#include "frontend/status_texts.h"
#include "frontend/unattended.h"
#include "frontend/win32/common_controls.h"
#include "frontend/win32/console_log_sink.h"
#include "frontend/win32/install_dialog_proc.h"
#include "frontend/win32/launch_application.h"
#include "frontend/win32/win32_dialog_services.h"

#include <cstdint>

namespace {

constexpr std::int32_t code(FrontendExit exit) { return static_cast<std::int32_t>(exit); }
constexpr std::int32_t code(SetupStatus status) { return static_cast<std::int32_t>(status); }

void tell(const SetupCommandLine<WideChar>& line, const char* text, const char* caption) {
  if (line.quiet()) return;
  MessageBoxW(nullptr, toWide<1024>(text).c_str(), toWide(caption).c_str(), MB_OK | MB_ICONERROR);
}

// One run once the command line has parsed; returns the exit code.
std::int32_t run(const SetupCommandLine<WideChar>& line) {
  const char* kFailureText = "An error has occurred during installation.";
  try {
    // The settings on their own: a deployment learns that they failed.
    std::unique_ptr<InstallSettings> settings;
    try {
      settings = std::make_unique<InstallSettings>();
    } catch (...) {
      Log::write("ERR", "frontend: install.properties could not be read\n");
      tell(line, kFailureText, "Installation Error");
      return code(SetupStatus::SettingsError);
    }
    Win32DialogServices services;
    InstallDialogContext context(*settings, services);
    if (const std::int32_t refused = takeCommandLine(context, line)) {
      tell(line, "The install folder given on the command line (/D=) cannot be used.", "Setup");
      return refused;
    }
    if (line.silent) return runSilentInstall(context);
    registerProgressBarClass();
    if (runInstallDialog(context) == IDC_LAUNCH_BUTTON) {
      launchApplication(context.installPath.c_str(), settings->mainExe);
      Sleep(5000);
    }
    // The context's share of the job goes here; a thread still waiting
    // for installer keeps its own share until the process ends (the exit
    // code below waits for it when a deployment asked for one).
    return line.given ? exitCodeOfRun(context) : 0;
  } catch (...) {
    Log::write("ERR", "frontend: an unexpected error ended the run\n");
    tell(line, kFailureText, "Installation Error");
    return code(SetupStatus::UnexpectedError);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  restrictDllSearchToSystem();
  Log::initialise(&consoleLogSink);
  for (const char* channel : {"ERR", "WARN", "LOG", "DBG"}) Log::enable(channel);
  const WideChar* arguments = commandLineArguments<WideChar>(GetCommandLineW());
  const SetupCommandLine<WideChar> line = parseSetupCommandLine(arguments);
  // A log that was asked for and cannot be kept stops the run before
  // anything is done: the deployment would have no record of it.
  bool logOpen = true;
  Utf8Text logPath;
  if (line.ok() && !line.logFile.empty()) {
    WideText path;
    path.assign(line.logFile.begin, line.logFile.length);
    logPath = toUtf8(path.c_str());
    logOpen = LogFile::open(logPath.c_str(), &consoleLogSink);
    if (logOpen) Log::initialise(&LogFile::sink);
  }
  if (line.given) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    Log::write("LOG", "frontend: started %04u-%02u-%02u %02u:%02u:%02u UTC, command line: %s\n",
               unsigned{now.wYear}, unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wHour},
               unsigned{now.wMinute}, unsigned{now.wSecond}, toUtf8<1040>(arguments).c_str());
  }
  std::int32_t exitCode = 0;
  {
    ScopedComInitializer com;
    if (!logOpen) {
      Log::write("ERR",
                 "frontend: the log file %s cannot be opened for writing: nothing is installed\n",
                 logPath.c_str());
      tell(line, "The log file given on the command line (/LOG=) cannot be opened for writing.",
           "Setup");
      exitCode = code(FrontendExit::LogUnwritable);
    } else if (!line.ok()) {
      const Utf8Text problem = describeCommandLineError(line);
      Log::write("ERR", "frontend: the command line is not valid: %s\n", problem.c_str());
      Utf8Text text;
      concatenate(text, {"The command line is not valid: ", problem.c_str(),
                         "\n\nSetup takes /S, /PASSIVE, /NODESKTOP, /32, /LOG=<file> and, last, "
                         "/D=<folder>."});
      tell(line, text.c_str(), "Setup");
      exitCode = code(FrontendExit::BadCommandLine);
    } else {
      exitCode = run(line);
    }
  }
  if (line.given) {
    Utf8Text reason;
    reason.assign(exitCodeText(exitCode));
    reason.replaceAll('\n', ' ');
    Log::write("LOG", "frontend: exit code %d: %s\n", static_cast<int>(exitCode), reason.c_str());
  }
  Log::shutdown();
  LogFile::close();
  return line.given ? exitCode : 0;
}
