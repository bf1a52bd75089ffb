// Win32 only: the desktop shortcut to the product's main program.
#pragma once

#include "installer/install_context.h"
#include "installer/uninstall_manifest.h"

// Saves "<productDisplayName>.lnk" on the current user's desktop, pointing
// at "<install path>\<mainExe>" with the display name as its comment, and
// records it as "AP". COM must be initialised on the thread. Best effort:
// when the link object is missing, a text would not fit (a shortened target
// or file name would be another file), or saving fails, nothing is made or
// recorded and nothing is said.
void createShortcut(InstallContext& context, UninstallManifest& manifest);
