// installer.exe: the worker that makes every change to the machine. It
// takes no arguments; what it needs comes from install.properties in the
// current folder and from the setup pipe.
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/windows_api.h"
#include "installer/installer_entry.h"
#include "installer/win32/install_host.h"
#include "installer/win32/pipe_channel.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  restrictDllSearchToSystem();
  SetupPipeConnector connector;
  return runInstaller("install.properties", connector, &runInstall);
}
