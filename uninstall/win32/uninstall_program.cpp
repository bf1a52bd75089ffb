// Win32 only: message boxes and the order of the two starts.
#include "uninstall/win32/uninstall_program.h"

#include "common/log.h"
#include "common/manifest_format.h"
#include "uninstall/command_line.h"
#include "uninstall/uninstaller.h"
#include "uninstall/win32/relocation.h"
#include "uninstall/win32/system_registry.h"

#include "common/platform/win32/windows_api.h"

namespace {

// Message texts: formatted as UTF-8 into 2,048 bytes, shown as UTF-16.
using MessageText = FixedText<WideChar, 2048>;

void showError(const MessageText& text, const wchar_t* title) {
  MessageBoxW(nullptr, text.c_str(), title, MB_OK | MB_ICONERROR);
}

void firstStart(const char* installFolder) {
  if (!startRelocatedCopy(installFolder)) {
    showError(formatWide<2048>("Error launching uninstaller.\n\nYou will need to manually "
                               "uninstall this program."),
              L"Error");
  }
}

void relocatedStart(const char* installFolder) {
  leaveInstallFolder();
  SystemRegistry registry;
  Uninstaller uninstaller(installFolder, registry);
  uninstaller.readManifest();  // failures end the run with "Missing Info File"
  const MessageText question =
      formatWide<2048>("Do you wish to uninstall %s?", uninstaller.displayName());
  if (MessageBoxW(nullptr, question.c_str(), L"Uninstall", MB_YESNO | MB_ICONINFORMATION) ==
      IDYES) {
    uninstaller.deleteFiles();
    uninstaller.deleteDirectories();
    uninstaller.deleteRegistryKeys();
  }
  if (!startCarrier()) showError(formatWide<2048>("Unable to delete self!"), L"Error");
}

}  // namespace

int runUninstall(const WideChar* commandLine) {
  Log::initialise(nullptr);
  Log::enable("ERR");
  Log::enable("WARN");
  Log::enable("LOG");

  const WideChar* arguments = argumentText(commandLine);
  const bool relocated = *arguments != 0;
  const Utf8Text installFolder = relocated ? toUtf8(arguments) : programFolder();
  try {
    if (relocated) {
      relocatedStart(installFolder.c_str());
    } else {
      firstStart(installFolder.c_str());
    }
  } catch (...) {
    // Whatever escapes either start: the manifest could not be used.
    Uninstaller::Path manifest;
    joinSlash(manifest, installFolder.c_str(), kManifestFileName);
    showError(formatWide<2048>("Unable to find uninstall file:\n\n%s\n\nYou will need to "
                               "manually uninstall this program.",
                               manifest.c_str()),
              L"Missing Info File");
  }
  return 0;
}
