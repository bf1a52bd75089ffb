// Win32 only: the dialog's window operations (user32, comctl32; the
// folder picker through folder_picker).
#include "frontend/win32/win32_dialog_window.h"

#include "frontend/resource_ids.h"
#include "frontend/win32/folder_picker.h"

#include <commctrl.h>

// Carries out the dialog's window operations as direct user32 calls and control messages. Controls
// are looked up by id on each call, so no control handles are kept. Timers and raw keyboard input
// started here come back as messages to the dialog's procedure, and the value given to endDialog
// becomes the result of the modal run.
void Win32DialogWindow::showControl(int id, bool shown) {
  ShowWindow(GetDlgItem(dialog_, id), shown ? SW_SHOW : SW_HIDE);
}

void Win32DialogWindow::hideWindow() { ShowWindow(dialog_, SW_HIDE); }

void Win32DialogWindow::setControlText(int id, const WideChar* text) {
  SendDlgItemMessageW(dialog_, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

WideText Win32DialogWindow::controlText(int id) {
  WideText text;
  // The size passed in counts the terminator, while the returned length does not.
  const LRESULT n = SendDlgItemMessageW(dialog_, id, WM_GETTEXT, WideText::kCapacity,
                                        reinterpret_cast<LPARAM>(text.data()));
  // Zero, a negative result or a length that would fill the whole buffer gives an empty text.
  text.setLength(
      n > 0 && static_cast<std::size_t>(n) < WideText::kCapacity ? static_cast<std::size_t>(n) : 0);
  return text;
}

void Win32DialogWindow::setTitle(const WideChar* title) { SetWindowTextW(dialog_, title); }

void Win32DialogWindow::setCheck(int id, bool checked) {
  SendDlgItemMessageW(dialog_, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32DialogWindow::isChecked(int id) {
  // A third, indeterminate state would also read as not checked.
  return SendDlgItemMessageW(dialog_, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32DialogWindow::makeDefaultButton(int id) {
  // This changes which button Enter presses; the style message below changes how the button is
  // drawn.
  SendMessageW(dialog_, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  HWND button = GetDlgItem(dialog_, id);
  const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
  // Button styles sit in the low 16 bits of the window style, so the general window bits are
  // masked off; TRUE redraws at once.
  SendMessageW(button, BM_SETSTYLE, static_cast<WPARAM>((style & 0xFFFF) | BS_DEFPUSHBUTTON), TRUE);
}

void Win32DialogWindow::focusControl(int id) { SetFocus(GetDlgItem(dialog_, id)); }

void Win32DialogWindow::setShield(int id, bool shown) {
  // The shield message works only with version 6 of the common controls.
  SendDlgItemMessageW(dialog_, id, BCM_SETSHIELD, 0, shown ? TRUE : FALSE);
}

void Win32DialogWindow::setProgressRange(int low, int high) {
  // Both limits are packed into one parameter as 16-bit halves, so neither may exceed 65,535.
  SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void Win32DialogWindow::setProgressPosition(int position) {
  SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void Win32DialogWindow::enlargeStatusLine() {
  // In dialog units, from the location group's left edge to its right one,
  // from the status line's top to below the progress bar.
  RECT area{14, 22, 246, 66};
  // Converts dialog units to pixels by the dialog's font. With base units of 8 by 16, {14, 22,
  // 246, 66} becomes {28, 44, 492, 132}, and the line is then 464 wide and 88 high.
  MapDialogRect(dialog_, &area);
  MoveWindow(GetDlgItem(dialog_, IDC_STATUS_LINE), area.left, area.top, area.right - area.left,
             area.bottom - area.top, TRUE);
}

void Win32DialogWindow::startTimer(unsigned id, unsigned periodMs) {
  // With no callback the timer arrives as WM_TIMER with this id; starting an id that is already
  // running replaces its timer.
  SetTimer(dialog_, id, periodMs, nullptr);
}

void Win32DialogWindow::stopTimer(unsigned id) { KillTimer(dialog_, id); }

void Win32DialogWindow::messageBox(const WideChar* text, const WideChar* caption,
                                   MessageIcon icon) {
  MessageBoxW(dialog_, text, caption,
              MB_OK | (icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void Win32DialogWindow::beep(unsigned soundType) { MessageBeep(soundType); }

void Win32DialogWindow::endDialog(int result) { EndDialog(dialog_, result); }

// The top bit means the key is down now; the mask drops the low bit, which tells of earlier
// presses.
bool Win32DialogWindow::leftControlDown() { return (GetAsyncKeyState(VK_LCONTROL) & 0x8000) != 0; }

void Win32DialogWindow::registerRawKeyboard() {
  RAWINPUTDEVICE keyboard{};
  keyboard.usUsagePage = 1;  // generic desktop
  keyboard.usUsage = 6;      // keyboard
  keyboard.dwFlags = 0;      // only while the window is in front
  keyboard.hwndTarget = dialog_;
  // From here on key events reach the dialog as WM_INPUT, which installDialogProc passes on as
  // RawInput.
  RegisterRawInputDevices(&keyboard, 1, sizeof keyboard);
}

void Win32DialogWindow::setWindowIcons() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  const struct {
    int width, height;
    WPARAM which;
  } sizes[] = {{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), ICON_BIG},
               {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ICON_SMALL}};
  for (const auto& size : sizes) {
    // Loading each size separately lets Windows choose the best image in the resource instead of
    // stretching one for both uses.
    HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(IDI_PROGRAM_ICON), IMAGE_ICON, size.width,
                             size.height, 0);
    // An icon that cannot be loaded is simply not set.
    if (icon != nullptr)
      SendMessageW(dialog_, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
  }
}

bool Win32DialogWindow::browseForFolder(WideText& folder) {
  return ::browseForFolder(dialog_, folder);
}
