// The uninstaller's manifest reader on an arbitrary "uninstall.info", then
// the registry step against a recording stand-in. The file and folder steps
// are not run: they would act on whatever paths the input names.
#include "common/exception.h"
#include "common/platform/posix/shell_folders.h"
#include "fuzz/support/quiet_log.h"
#include "fuzz/support/scratch_folder.h"
#include "uninstall/uninstaller.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "manifest fuzz: %s\n", what);
  std::abort();
}

// Takes every key the uninstaller hands over and checks its shape.
class RecordingRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root root, const WideChar* path) override {
    check(root == Root::kCurrentUser || root == Root::kLocalMachine, "unknown root");
    std::size_t units = 0;
    while (path[units] != 0) ++units;
    check(units > 0 && units <= 259, "a key path that is empty or too long");
  }
};

const std::string& installFolder() {
  static const std::string folder = [] {
    const std::string made = scratchFolder() + "/install";
    std::filesystem::create_directories(made);
    setShellFolderRoot((scratchFolder() + "/shell").c_str());
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enableQuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string manifest = installFolder() + "/uninstall.info";
  writeWholeFile(manifest, data, size);

  RecordingRegistry registry;
  Uninstaller uninstaller(installFolder().c_str(), registry);
  try {
    uninstaller.readManifest();
  } catch (const Uninstaller::version_error&) {
    check(size >= 1, "an empty manifest raised");
    return 0;
  }
  for (const TextCopy& path : uninstaller.files()) {
    check(path.length() == std::strlen(path.c_str()), "a path's length is not its text's");
    check(path.length() < Uninstaller::Path::kCapacity, "a path longer than a Path holds");
  }
  check(std::strlen(uninstaller.displayName()) < 1024, "a display name longer than a line");
  uninstaller.deleteRegistryKeys();
  return 0;
}
