// An empty program that can raise and catch an error as the shipped
// programs do: started with an argument it raises a zet::exception and
// catches it. What it weighs is the exception machinery, the C runtime's
// start-up code and the PE file's own frame, without any code of ours.
#include "common/exception.h"
#include "common/platform/win32/windows_api.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  try {
    if (commandLine[0] != 0) throw zet::exception{"zet::exception", "wWinMain", __FILE__, __LINE__};
  } catch (const zet::exception&) {
    return 1;
  }
  return 0;
}
