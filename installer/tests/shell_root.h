// Test-only stand-ins for the machine's folders: the shell folders under a
// test's own folder (native tree), and the current folder for one scope.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>

// Native builds keep the "shell folders" under a root of the test's
// choosing; on Windows the real folders are used and this does nothing.
class ShellRoot {
 public:
  explicit ShellRoot(const TempDir& dir);
  ~ShellRoot();
  ShellRoot(const ShellRoot&) = delete;
  ShellRoot& operator=(const ShellRoot&) = delete;
};

// Makes the folder current for the object's lifetime.
class CurrentFolder {
 public:
  explicit CurrentFolder(const TempDir& dir);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string previous_;
};
