// Win32 only: the dialog's window operations on one dialog window (user32,
// comctl32).
#pragma once

#include "common/platform/win32/windows_api.h"
#include "frontend/dialog_window.h"

// Implements the dialog's window interface on top of a single borrowed window handle. The handle
// is the object's only state, so a wrapper is cheap to create for each message and several may
// refer to the same window. The window must exist for as long as the wrapper is used.
class Win32DialogWindow : public DialogWindow {
 public:
  // Borrows the window; nothing is released.
  explicit Win32DialogWindow(HWND dialog) : dialog_(dialog) {}

  HWND handle() const { return dialog_; }

  void showControl(int id, bool shown) override;
  void hideWindow() override;
  void setControlText(int id, const WideChar* text) override;
  // Empty both for an empty control and when the text cannot be read.
  WideText controlText(int id) override;
  void setTitle(const WideChar* title) override;
  void setCheck(int id, bool checked) override;
  bool isChecked(int id) override;
  void makeDefaultButton(int id) override;
  void focusControl(int id) override;
  void setShield(int id, bool shown) override;
  void setProgressRange(int low, int high) override;
  void setProgressPosition(int position) override;
  void enlargeStatusLine() override;
  void startTimer(unsigned id, unsigned periodMs) override;
  void stopTimer(unsigned id) override;
  void messageBox(const WideChar* text, const WideChar* caption, MessageIcon icon) override;
  // The picker opens with this dialog as its owner.
  bool browseForFolder(WideText& folder) override;
  void beep(unsigned soundType) override;
  void endDialog(int result) override;
  bool leftControlDown() override;
  void registerRawKeyboard() override;
  void setWindowIcons() override;

 private:
  // Set once by the constructor and never destroyed here.
  HWND dialog_;
};
