// Win32 only: starting the installed product (shell32, user32).
#pragma once

// Opens "<installPath>\<mainExe>" through the shell with the install path
// as its working folder. On failure (also when mainExe is missing) logs
// "Error executing file\n" on "ERR" and shows the launch-failure message.
void launchApplication(const char* installPath, const char* mainExe);
