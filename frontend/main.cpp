// frontend.exe: the setup window. Loads install.properties from the
// current folder, runs the setup dialog and, after "Launch Application",
// starts the installed product. Always exits with 0.
#include "common/install_settings.h"
#include "common/log.h"
#include "common/platform/win32/com.h"
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/install_dialog.h"
#include "frontend/resource_ids.h"
#include "frontend/win32/common_controls.h"
#include "frontend/win32/console_log_sink.h"
#include "frontend/win32/install_dialog_proc.h"
#include "frontend/win32/launch_application.h"
#include "frontend/win32/win32_dialog_services.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  restrictDllSearchToSystem();
  Log::initialise(&consoleLogSink);
  for (const char* channel : {"ERR", "WARN", "LOG", "DBG"}) Log::enable(channel);
  {
    ScopedComInitializer com;
    registerProgressBarClass();
    try {
      InstallSettings settings;
      Win32DialogServices services;
      InstallDialogContext context(settings, services);
      if (runInstallDialog(context) == IDC_LAUNCH_BUTTON) {
        launchApplication(context.installPath.c_str(), settings.mainExe);
        Sleep(5000);
      }
      // The context's share of the job goes here; a thread still waiting
      // for installer keeps its own share until the process ends.
    } catch (...) {
      MessageBoxW(nullptr, L"An error has occurred during installation.", L"Installation Error",
                  MB_OK | MB_ICONERROR);
    }
    Log::shutdown();
  }
  return 0;
}
