// The unpacker on an arbitrary pack held in memory, unpacking into a fresh
// destination inside a scratch folder. Checks that nothing is written
// outside the destination: every path the unpacker reports must stay under
// it, and afterwards nothing may have appeared in the scratch folder
// beside it. The destination sits two folders deep so that a name climbing
// out with ".." lands where the check sees it.
#include "fuzz/support/quiet_log.h"
#include "fuzz/support/scratch_folder.h"
#include "pack/packer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const std::string& parentFolder() {
  static const std::string parent = [] {
    const std::string folder = scratchFolder() + "/outer/inner";
    std::filesystem::create_directories(folder);
    return folder;
  }();
  return parent;
}

const std::string& destinationFolder() {
  static const std::string destination = parentFolder() + "/dest";
  return destination;
}

[[noreturn]] void fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "unpacker fuzz: %s: '%s'\n", what, path.c_str());
  std::abort();
}

// True when the relative path, read with both "/" and "\" as separators
// (as Windows reads it), never climbs above its starting folder.
bool staysInside(const std::string& relative) {
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    const std::string component = relative.substr(start, i - start);
    if (component == "..") {
      if (--depth < 0) return false;
    } else if (!component.empty() && component != ".") {
      ++depth;
    }
    start = i + 1;
  }
  return true;
}

class CheckingListener : public Packer::Listener {
 public:
  void onFile(const char* destination, const char* name) override {
    checkDestination(destination);
    if (name[0] == 0) fail("a file with the empty name", name);
    checkRelative(name);
  }
  void onDirectory(const char* destination, const char* relativePath) override {
    checkDestination(destination);
    checkRelative(relativePath);
  }
  void onProgress(std::uint32_t, std::uint32_t packSize) override {
    if (packSize != expectedSize) fail("progress names another pack size", "");
  }

  std::uint32_t expectedSize = 0;

 private:
  static void checkDestination(const char* destination) {
    if (destinationFolder() != destination) fail("reported another destination", destination);
  }
  static void checkRelative(const char* relative) {
    const std::string text = relative;
    if (!text.empty() && (text[0] == '/' || text[0] == '\\' || text.find(':') != std::string::npos))
      fail("reported a path that is not relative", text);
    if (!staysInside(text)) fail("reported a path outside the destination", text);
  }
};

// After a run: the scratch folder holds the two parents and, under the
// inner one, nothing but the destination.
void checkNothingOutside() {
  for (const std::string& path : listTree(scratchFolder())) {
    if (path == "outer" || path == "outer/inner" || path == "outer/inner/dest") continue;
    if (path.compare(0, 17, "outer/inner/dest/") == 0) continue;
    fail("written outside the destination", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enableQuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return -1;
  emptyFolder(parentFolder());  // a fresh destination that does not exist yet

  CheckingListener listener;
  listener.expectedSize = static_cast<std::uint32_t>(size);
  Packer packer;
  packer.setDestination(destinationFolder().c_str());
  const int result = packer.unpack(&listener, static_cast<std::uint32_t>(size), data);
  if (result < Packer::kUnpacked || result > Packer::kCrcMismatch) fail("unknown result", "");

  checkNothingOutside();
  return 0;
}
