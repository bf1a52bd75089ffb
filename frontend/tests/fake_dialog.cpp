/*
 * Converts between the wide text of the dialog interfaces and the UTF-8 strings that tests
 * compare. Calls on the window leave records in its public fields. Queries are answered from
 * fields a test can fill beforehand.
 */
#include "frontend/tests/fake_dialog.h"

#include <algorithm>

std::string narrow(const WideChar* text) { return toUtf8(text).c_str(); }

void FakeDialogWindow::setControlText(int id, const WideChar* text) {
  texts[id] = narrow(text);
  ++textWrites[id];
}

WideText FakeDialogWindow::controlText(int id) { return toWide(text(id).c_str()); }

void FakeDialogWindow::messageBox(const WideChar* text, const WideChar* caption, MessageIcon icon) {
  messages.push_back({narrow(text), narrow(caption), icon});
}

WideText FakeDialogServices::defaultInstallBase() { return toWide(base.c_str()); }

bool FakeDialogServices::hasReadWriteAccess(const WideChar* path) {
  // The match is exact, including case and separators; a listed parent folder does not cover its
  // sub-folders.
  return std::count(writable.begin(), writable.end(), narrow(path)) > 0;
}

bool FakeDialogServices::pathExists(const WideChar* path) {
  return std::count(existing.begin(), existing.end(), narrow(path)) > 0;
}

bool FakeDialogServices::combinePath(WideText& out, const WideChar* folder, const WideChar* name) {
  std::string joined = narrow(folder);
  const std::string tail = narrow(name);
  // "C:\" with "demo" gives "C:\demo" without doubling the backslash; an empty name leaves the
  // folder unchanged.
  if (!tail.empty()) joined += (joined.empty() || joined.back() == '\\' ? "" : "\\") + tail;
  out = toWide(joined.c_str());
  return !out.empty() || joined.empty();
}

bool FakeDialogWindow::browseForFolder(WideText& folder) {
  if (picked.empty()) return false;
  folder = toWide(picked.c_str());
  return true;
}
