// The window operations the setup dialog's logic needs. The Win32 form
// (frontend/win32/win32_dialog_window.h) wraps one dialog window; the tests
// use a recording fake, so the page and timer rules run without a display.
#pragma once

#include "common/text.h"

enum class MessageIcon { Information, Error };

class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  virtual void showControl(int id, bool shown) = 0;
  virtual void hideWindow() = 0;
  virtual void setControlText(int id, const WideChar* text) = 0;
  // The control's text, at most 259 units (longer texts are cut).
  virtual WideText controlText(int id) = 0;
  virtual void setTitle(const WideChar* title) = 0;
  virtual void setCheck(int id, bool checked) = 0;
  virtual bool isChecked(int id) = 0;
  virtual void makeDefaultButton(int id) = 0;
  virtual void focusControl(int id) = 0;
  virtual void setShield(int id, bool shown) = 0;
  virtual void setProgressRange(int low, int high) = 0;
  virtual void setProgressPosition(int position) = 0;
  // Makes the status line cover the progress bar's place as well, so that a
  // failure text of several lines fits (unattended runs show it there).
  virtual void enlargeStatusLine() = 0;
  virtual void startTimer(unsigned id, unsigned periodMs) = 0;
  virtual void stopTimer(unsigned id) = 0;
  // Modal, owned by the dialog; returns when the user has closed it.
  virtual void messageBox(const WideChar* text, const WideChar* caption, MessageIcon icon) = 0;
  // Lets the user pick a folder in a picker owned by the dialog; false when
  // cancelled or failed, and folder is then not to be used.
  virtual bool browseForFolder(WideText& folder) = 0;
  virtual void beep(unsigned soundType) = 0;
  virtual void endDialog(int result) = 0;
  // True while the left Ctrl key is down.
  virtual bool leftControlDown() = 0;
  // Keyboard raw input for this window, delivered while it is in front.
  virtual void registerRawKeyboard() = 0;
  // Large and small window icons from icon group 88; a failed load is skipped.
  virtual void setWindowIcons() = 0;
};

// The beep of the Finished page (the system's asterisk sound).
constexpr unsigned kInformationBeep = 0x40;
