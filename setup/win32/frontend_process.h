// Win32 only: starting the extracted frontend.exe and waiting for it.
#pragma once

#include "setup/win32/path_text.h"

// Starts `folder`\frontend.exe with `folder` as its working folder (where
// it and installer.exe find install.properties), waits for it without a
// time limit and stores its exit code. Returns false when it could not be
// started or its exit code could not be read.
bool runFrontend(const SetupPath& folder, DWORD& exitCode);
