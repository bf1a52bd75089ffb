// POSIX only: shell folder root, working directory.
#include "installer/tests/shell_root.h"

#include "common/platform/posix/shell_folders.h"
#include "common/platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
const char* kFolders[] = {"Documents", "Desktop", "LocalAppData", "CommonAppData", "ProgramFiles"};
}

ShellRoot::ShellRoot(const TempDir& dir) {
  setShellFolderRoot((dir / "shell").c_str());
  // The base folder is made before the loop because each name in kFolders is created directly
  // beneath it.
  createFolder((dir / "shell").c_str());
  for (const char* name : kFolders) createFolder((dir / "shell/" + name).c_str());
}

ShellRoot::~ShellRoot() { setShellFolderRoot(nullptr); }

CurrentFolder::CurrentFolder(const TempDir& dir) {
  char buffer[4096];
  // If getcwd fails, previous_ stays empty and the destructor makes no attempt to go back.
  if (getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
  // A failed chdir is recorded as a test failure, but construction continues.
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
}

CurrentFolder::~CurrentFolder() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0)
    ADD_FAILURE() << "cannot return to " << previous_;
}
