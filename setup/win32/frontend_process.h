// Win32 only: starting the extracted frontend.exe and waiting for it.
#pragma once

#include "setup/win32/path_text.h"

// Starts `folder`\frontend.exe with `folder` as its working folder (where
// it and installer.exe find install.properties) and `arguments` (setup.exe's
// own argument text) after its quoted path, waits for it without a time
// limit and stores its exit code. Returns false when it could not be
// started (also when the command line would be too long) or its exit code
// could not be read.
bool runFrontend(const SetupPath& folder, const wchar_t* arguments, DWORD& exitCode);
