// Win32 only: working directory (the shell folders are the machine's).
#include "installer/tests/shell_root.h"

#include "common/platform/win32/windows_api.h"
#include "common/text.h"

#include <gtest/gtest.h>

// Switches the process to a test's folder and returns to the earlier one on destruction; ShellRoot
// does nothing here.
ShellRoot::ShellRoot(const TempDir&) {}
ShellRoot::~ShellRoot() = default;

CurrentFolder::CurrentFolder(const TempDir& dir) {
  WideText current;
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(WideText::kCapacity), current.data());
  // Zero means failure, and a count at or above the capacity means the path did not fit; either
  // leaves previous_ empty, so nothing is restored.
  current.setLength(n < WideText::kCapacity ? n : 0);
  previous_ = toUtf8(current.c_str()).c_str();
  EXPECT_TRUE(SetCurrentDirectoryW(toWide(dir.path().c_str()).c_str()));
}

CurrentFolder::~CurrentFolder() {
  if (!previous_.empty()) SetCurrentDirectoryW(toWide(previous_.c_str()).c_str());
}
