// Win32 only: the setup dialog's window procedure and its modal run (user32).
#include "frontend/win32/install_dialog_proc.h"

#include "frontend/resource_ids.h"
#include "frontend/win32/win32_dialog_window.h"

// Connects the window's messages to handleDialogMessage. runInstallDialog passes the context's
// address as the dialog parameter, WM_INITDIALOG brings it here in lParam, and the window's user
// data keeps it for later messages. The window wrapper is rebuilt for each message, so state that
// must last belongs in the context.
INT_PTR CALLBACK installDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32DialogWindow window(dialog);
  if (message == WM_INITDIALOG) {
    auto* context = reinterpret_cast<InstallDialogContext*>(lParam);
    if (context == nullptr) return 0;
    // A failure to store the pointer is not reported; initialisation goes on.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    return handleDialogMessage(*context, window, DialogMessage::Initialise);
  }
  auto* context = reinterpret_cast<InstallDialogContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no context is
  // stored yet.
  if (context == nullptr) return 0;
  switch (message) {
    case WM_COMMAND:
      // The low word is the control's id, the high word its notification code.
      return handleDialogMessage(*context, window, DialogMessage::Command, LOWORD(wParam),
                                 HIWORD(wParam));
    case WM_TIMER:
      return handleDialogMessage(*context, window, DialogMessage::Timer,
                                 static_cast<unsigned>(wParam));
    case WM_INPUT: return handleDialogMessage(*context, window, DialogMessage::RawInput);
    default: return 0;
  }
}

INT_PTR runInstallDialog(InstallDialogContext& context) {
  // The call returns only once the dialog has ended, so the caller's context outlives each use of
  // the pointer.
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INSTALL_DIALOG), nullptr,
                         &installDialogProc, reinterpret_cast<LPARAM>(&context));
}
