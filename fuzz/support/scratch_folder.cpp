/*
 * Gives the process one private folder and the file operations used in it. The first scratchFolder
 * call creates the folder and registers its removal at exit; later calls return the same string.
 * The other functions take the path they work on from the caller.
 */
#include "fuzz/support/scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Aborting skips exit handlers, so the scratch folder stays on disk after a failure.
[[noreturn]] void fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "fuzz: %s: %s\n", what, path.c_str());
  std::abort();
}

std::string makeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR gives /tmp/zet-fuzz-XXXXXX; mkdtemp then replaces the six X's in
  // place, so pattern ends up holding the real name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zet-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot create the scratch folder", pattern);
  return pattern;
}

}  // namespace

const std::string& scratchFolder() {
  // Never destroyed, so that the exit handler below can still read it.
  static const std::string* const folder = [] {
    const std::string* made = new std::string(makeScratchFolder());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratchFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

void writeWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("cannot create", path);
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // fclose is tested first so that the file is closed even after a short write, and because
  // flushing buffered bytes can itself fail.
  if (std::fclose(file) != 0 || !written) fail("cannot write", path);
}

std::vector<std::string> listTree(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  // An error ends the loop and is tested after it, so a partial list is not returned.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    paths.push_back(it->path().lexically_relative(folder).string());
  }
  if (error) fail("cannot list", folder);
  return paths;
}

void emptyFolder(const std::string& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    fs::remove_all(entry.path(), error);
    if (error) fail("cannot remove", entry.path().string());
  }
  if (error) fail("cannot empty", folder);
}
