// installer.exe: the worker that makes every change to the machine. What
// it needs comes from install.properties in the current folder and from the
// setup pipe; its only argument is the log file the front end may pass
// ("/LOG=<file>", installer_log.h).
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/windows_api.h"
#include "installer/installer_entry.h"
#include "installer/installer_log.h"
#include "installer/win32/install_host.h"
#include "installer/win32/pipe_channel.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  restrictDllSearchToSystem();
  startInstallerLog(toUtf8(reinterpret_cast<const WideChar*>(arguments)).c_str());
  SetupPipeConnector connector;
  const int code = runInstaller("install.properties", connector, &runInstall);
  stopInstallerLog();
  return code;
}
