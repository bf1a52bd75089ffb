// Win32 only: the setup dialog's window procedure and its modal run (user32).
#pragma once

#include "common/platform/win32/windows_api.h"
#include "frontend/install_dialog.h"

// Translates the four messages the dialog acts on into handleDialogMessage;
// every other message, and any message before the context is stored in the
// window's user data, returns 0.
INT_PTR CALLBACK installDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs dialog 101 modally, without owner, with the context as its
// parameter; returns the dialog's result (-1 when it could not be shown).
INT_PTR runInstallDialog(InstallDialogContext& context);
