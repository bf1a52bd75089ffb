// An empty program without exceptions: what it weighs is the C runtime's
// start-up code and the PE file's own frame.
#include "common/platform/win32/windows_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  return commandLine[0] != 0 ? 1 : 0;
}
