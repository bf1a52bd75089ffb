// Win32 only: message boxes, the log file and the order of the two starts.
#include "uninstall/win32/uninstall_program.h"

#include "common/log.h"
#include "common/manifest_format.h"
#include "common/platform/log_file.h"
#include "common/platform/paths.h"
#include "uninstall/command_line.h"
#include "uninstall/exit_code.h"
#include "uninstall/registered_copy.h"
#include "uninstall/uninstaller.h"
#include "uninstall/win32/kept_uninstaller.h"
#include "uninstall/win32/relocation.h"
#include "uninstall/win32/result_channel.h"
#include "uninstall/win32/system_registry.h"

#include "common/platform/win32/windows_api.h"

namespace {

// Message texts: formatted as UTF-8 into 2,048 bytes, shown as UTF-16.
using MessageText = FixedText<WideChar, 2048>;

// How long the silent copy waits for the first start to exit after handing
// it the result: it exits at once, so this is only a bound for a first
// start that someone keeps alive.
constexpr unsigned long kFirstStartExitMs = 10000;

void showError(const MessageText& text, const wchar_t* title) {
  MessageBoxW(nullptr, text.c_str(), title, MB_OK | MB_ICONERROR);
}

MessageText launchError() {
  return formatWide<2048>(
      "Error launching uninstaller.\n\nYou will need to manually uninstall "
      "this program.");
}

// Seconds since construction, for the log's step times.
class Clock {
 public:
  Clock() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double seconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start_.QuadPart) /
           static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_;
  LARGE_INTEGER start_;
};

int firstStart(const UninstallRequest& request, const char* installFolder) {
  RelocatedSwitches switches;
  switches.logFile = request.logFile.c_str();
  if (!request.silent) {
    if (!startRelocatedCopy(installFolder, switches)) showError(launchError(), L"Error");
    return exitCode(UninstallExit::kUninstalled);  // always 0 when asked
  }
  Log::write("LOG", "Uninstalling silently from %s\n", installFolder);
  ResultChannel channel;
  if (!channel.open()) return exitCode(UninstallExit::kRelocationFailed);
  switches.silent = true;
  switches.reportPipe = channel.pipeValue();
  switches.firstStart = channel.processValue();
  const bool started = startRelocatedCopy(installFolder, switches);
  channel.closeInherited();
  if (!started) {
    Log::write("ERR", "Unable to start the uninstaller's copy in the temporary folder.\n");
    return exitCode(UninstallExit::kRelocationFailed);
  }
  return channel.awaitResult();
}

// Steps 1 to 3 after consent; the exit code of the removal. The uninstaller
// that the registration starts is kept when something stays, and is
// otherwise left to the caller to remove last (kept.remove()).
UninstallExit removeProduct(Uninstaller& uninstaller, KeptUninstaller& kept,
                            const Utf8Text& running) {
  Clock clock;
  uninstaller.deleteFiles();
  const double files = clock.seconds();
  uninstaller.deleteDirectories();
  const double folders = clock.seconds();
  Log::write("LOG",
             "Removed the listed files and folders in %.3f s, the empty folders in %.3f s.\n",
             files, folders - files);
  if (uninstaller.keepWhatRemains(kept.path())) {
    const bool manifestKept = fileExists(uninstaller.manifestPath().c_str());
    if (!manifestKept) {
      Log::write("ERR", "Unable to keep %s\n", uninstaller.manifestPath().c_str());
    }
    const bool uninstallerKept = kept.keep(running.c_str());
    return manifestKept && uninstallerKept ? UninstallExit::kFilesRemain
                                           : UninstallExit::kKeepFailed;
  }
  uninstaller.deleteRegistryKeys();
  return UninstallExit::kUninstalled;
}

// The uninstaller that the registration starts went last: the folders it
// kept can go now.
void removeKeptUninstaller(Uninstaller& uninstaller, KeptUninstaller& kept) {
  if (!kept.remove()) {
    Log::write("ERR", "Unable to remove the uninstaller %s\n", kept.path());
    return;
  }
  uninstaller.deleteDirectories();
}

int relocatedStart(const UninstallRequest& request, const char* installFolder) {
  leaveInstallFolder();
  SystemRegistry registry;
  Uninstaller uninstaller(installFolder, registry);
  Clock clock;
  if (!request.silent) {
    uninstaller.readManifest();  // failures end the run with "Missing Info File"
    const MessageText question =
        formatWide<2048>("Do you wish to uninstall %s?", uninstaller.displayName());
    if (MessageBoxW(nullptr, question.c_str(), L"Uninstall", MB_YESNO | MB_ICONINFORMATION) ==
        IDYES) {
      const Utf8Text running = runningProgram();
      KeptUninstaller kept(
          registeredCopy(uninstaller, installFolder, runningProgramBytes()).c_str());
      if (removeProduct(uninstaller, kept, running) == UninstallExit::kUninstalled) {
        removeKeptUninstaller(uninstaller, kept);
      }
    }
    if (!startCarrier()) showError(formatWide<2048>("Unable to delete self!"), L"Error");
    return exitCode(UninstallExit::kUninstalled);  // always 0 when asked
  }

  UninstallExit result = UninstallExit::kUninstalled;
  try {
    uninstaller.readManifest();
  } catch (...) {
    Log::write("ERR", "Unable to read %s\n", uninstaller.manifestPath().c_str());
    result = UninstallExit::kNoManifest;
  }
  if (result == UninstallExit::kNoManifest) {
    reportResult(request.reportPipe, exitCode(result));
    startCarrier();
    return exitCode(result);
  }
  const double read = clock.seconds();
  Log::write("LOG", "Read %s: %u files and folders, %u registry keys, in %.3f s.\n",
             uninstaller.manifestPath().c_str(), static_cast<unsigned>(uninstaller.files().size()),
             static_cast<unsigned>(uninstaller.registryKeys().size()), read);
  const Utf8Text running = runningProgram();
  KeptUninstaller kept(registeredCopy(uninstaller, installFolder, runningProgramBytes()).c_str());
  Log::write("LOG", "Found the registered uninstaller in %.3f s: %s\n", clock.seconds() - read,
             kept.path());
  result = removeProduct(uninstaller, kept, running);
  Log::write("LOG", "Result %d: %s\n", exitCode(result), exitMeaning(exitCode(result)));
  // The first start runs from the registered uninstaller until it has the
  // result; the carrier starts meanwhile.
  reportResult(request.reportPipe, exitCode(result));
  const bool carrier = startCarrier();
  if (result == UninstallExit::kUninstalled) {
    if (!awaitFirstStartEnd(request.firstStart, kFirstStartExitMs)) {
      Log::write("WARN", "The first start has not ended.\n");
    }
    removeKeptUninstaller(uninstaller, kept);
  }
  if (!carrier) Log::write("ERR", "Unable to delete self!\n");
  Log::write("LOG", "The uninstaller's copy ends after %.3f s.\n", clock.seconds());
  return exitCode(result);
}

// A run that ends before the removal: the silent copy still hands its
// first start the code.
int endEarly(const UninstallRequest& request, UninstallExit code) {
  if (request.silent && request.start == UninstallRequest::Start::kRelocated) {
    reportResult(request.reportPipe, exitCode(code));
  }
  return exitCode(code);
}

}  // namespace

int runUninstall(const WideChar* commandLine) {
  Log::initialise(nullptr);
  Log::enable("ERR");
  Log::enable("WARN");
  Log::enable("LOG");

  const WideChar* arguments = argumentText(commandLine);
  UninstallRequest request = parseArguments(arguments);
  const bool relocated = request.start == UninstallRequest::Start::kRelocated;
  if (!request.logFile.empty()) {
    // The copy runs in the temporary folder: it gets the full path.
    if (!relocated) request.logFile = fullPath(request.logFile.c_str());
    const Utf8Text log = toUtf8(request.logFile.c_str());
    if (log.empty() || !LogFile::open(log.c_str(), Log::debugOutputSink)) {
      if (!request.silent) {
        showError(formatWide<2048>("Unable to write the log file:\n\n%s",
                                   toUtf8(request.logFile.c_str()).c_str()),
                  L"Error");
      }
      return endEarly(request, UninstallExit::kLogUnwritable);
    }
    Log::initialise(LogFile::sink);
    // The log names every file removed, as the installer's names every
    // file installed.
    Log::enable("DBG");
  }
  if (request.start == UninstallRequest::Start::kBadArguments) {
    Log::write("ERR", "The command line is not understood: %s\n", toUtf8(arguments).c_str());
    if (!request.silent) {
      showError(formatWide<2048>("The command line is not understood:\n\n%s\n\nUse /S to "
                                 "uninstall without questions and /LOG=<file> for a log.",
                                 toUtf8(arguments).c_str()),
                L"Uninstall");
    }
    return exitCode(UninstallExit::kBadCommandLine);
  }

  const Utf8Text installFolder = relocated ? toUtf8(request.installFolder) : programFolder();
  int code = exitCode(UninstallExit::kUninstalled);
  try {
    code = relocated ? relocatedStart(request, installFolder.c_str())
                     : firstStart(request, installFolder.c_str());
  } catch (...) {
    // Whatever escapes either start: the manifest could not be used.
    Uninstaller::Path manifest;
    joinSlash(manifest, installFolder.c_str(), kManifestFileName);
    if (!request.silent) {
      showError(formatWide<2048>("Unable to find uninstall file:\n\n%s\n\nYou will need to "
                                 "manually uninstall this program.",
                                 manifest.c_str()),
                L"Missing Info File");
    } else {
      Log::write("ERR", "The uninstall stopped with an unexpected error.\n");
      code = endEarly(request,
                      relocated ? UninstallExit::kCopyLost : UninstallExit::kRelocationFailed);
    }
  }
  if (request.silent && !relocated) {
    Log::write("LOG", "Exit code %d: %s\n", code, exitMeaning(code));
  }
  LogFile::close();
  return code;
}
