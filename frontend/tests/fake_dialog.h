// A recording stand-in for the dialog window and scripted system services,
// so the dialog's rules run without a window system.
#pragma once

#include "frontend/dialog_services.h"
#include "frontend/dialog_window.h"
#include "frontend/install_job.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

std::string narrow(const WideChar* text);

// Setters keep the latest value under the control's id, while the vectors keep the whole sequence
// of calls. The fields are public so that a test can read the records and script the answers, such
// as picked and leftCtrl.
class FakeDialogWindow : public DialogWindow {
 public:
  struct Message {
    std::string text, caption;
    MessageIcon icon;
  };

  void showControl(int id, bool shown) override { visible[id] = shown; }
  void hideWindow() override { windowHidden = true; }
  void setControlText(int id, const WideChar* text) override;
  WideText controlText(int id) override;
  void setTitle(const WideChar* text) override { title = narrow(text); }
  void setCheck(int id, bool checked) override { checks[id] = checked; }
  // operator[] adds a false entry for an id that was never set, so an unknown box reads as
  // unchecked.
  bool isChecked(int id) override { return checks[id]; }
  void makeDefaultButton(int id) override { defaultButton = id; }
  void focusControl(int id) override { focused = id; }
  void setShield(int id, bool shown) override { shields[id] = shown; }
  void setProgressRange(int low, int high) override {
    rangeLow = low;
    rangeHigh = high;
  }
  void setProgressPosition(int position) override { positions.push_back(position); }
  void enlargeStatusLine() override { statusLineEnlarged = true; }
  void startTimer(unsigned id, unsigned period) override { timers[id] = period; }
  // Erasing the entry means timers holds just those still running, so count(id) tells a test
  // whether a timer was stopped.
  void stopTimer(unsigned id) override { timers.erase(id); }
  void messageBox(const WideChar* text, const WideChar* caption, MessageIcon icon) override;
  bool browseForFolder(WideText& folder) override;
  void beep(unsigned type) override { beeps.push_back(type); }
  void endDialog(int result) override { endResult = result; }
  bool leftControlDown() override { return leftCtrl; }
  void registerRawKeyboard() override { rawKeyboard = true; }
  void setWindowIcons() override { iconsSet = true; }

  // A control that was never shown or hidden through showControl counts as hidden here, whatever
  // the real dialog starts with.
  bool shown(int id) const {
    auto it = visible.find(id);
    return it != visible.end() && it->second;
  }
  // Uses find because operator[] would not compile in a const method; a control whose text was
  // never set reads as empty.
  std::string text(int id) const {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }

  std::map<int, bool> visible, checks, shields;
  std::map<int, std::string> texts;
  std::map<int, int> textWrites;  // how often each control's text was set
  std::map<unsigned, unsigned> timers;
  std::vector<int> positions;
  std::vector<Message> messages;
  std::vector<unsigned> beeps;
  std::string title;
  std::string picked;  // empty: the picker is cancelled
  int rangeLow = -1, rangeHigh = -1;
  // endResult stays -1 until endDialog is called, which is how tests see that the dialog is still
  // open.
  int defaultButton = 0, focused = 0, endResult = -1;
  bool windowHidden = false, leftCtrl = false, rawKeyboard = false, iconsSet = false;
  bool statusLineEnlarged = false;
};

class FakeDialogServices : public DialogServices {
 public:
  bool isWow64() override { return wow64; }
  WideText defaultInstallBase() override;
  bool hasReadWriteAccess(const WideChar* path) override;
  bool pathExists(const WideChar* path) override;
  // Joins with one backslash (no "." or ".." here).
  bool combinePath(WideText& out, const WideChar* folder, const WideChar* name) override;
  bool isProgramRunning(const char* expectedPath) override {
    askedRunning.push_back(expectedPath);
    return running;
  }
  // Records the job; with finalStatus set, the attempt "ends" at once with it.
  void startInstallThread(const std::shared_ptr<InstallJob>& job) override {
    // The shared pointer keeps the job alive for the test's checks even after the context that
    // made it is replaced.
    startedJobs.push_back(job);
    // The test is for a sign, not for non-zero, because 0 is a real final status (success). The
    // default of -1 leaves the job's status untouched, and the test can then set it by hand.
    if (finalStatus >= 0) job->setStatus(finalStatus);
  }

  bool wow64 = false;
  bool running = false;
  std::int32_t finalStatus = -1;
  std::string base = "C:\\Program Files";
  // The default base is writable, so a plain run needs no elevation; a test clears this list to
  // force it.
  std::vector<std::string> writable{"C:\\Program Files"};
  std::vector<std::string> existing;
  std::vector<std::string> askedRunning;
  std::vector<std::shared_ptr<InstallJob>> startedJobs;
};
