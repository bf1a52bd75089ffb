// Win32 only: the folder picker of the "Change..." button (shell32, COM).
#pragma once

#include "common/platform/win32/windows_api.h"
#include "common/text.h"

// The modern folder picker, or the legacy one when it cannot be created,
// owned by the window. False when cancelled, failed or the pick does not
// fit a WideText; folder may then have been changed.
bool browseForFolder(HWND owner, WideText& folder);
