// POSIX only: the walker over opendir / readdir.
#include "common/directory_walker.h"

#include "common/text.h"

#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace Common {

void DirectoryWalker::walk(const WideChar* folder) {
  const Utf8Text folderUtf8 = toUtf8(folder);
  visitor_.visitDirectory(folderUtf8.c_str());
  DIR* listing = folderUtf8.empty() ? nullptr : ::opendir(folderUtf8.c_str());
  if (listing == nullptr) return;
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{listing};
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    Utf8Text path;
    const bool fits = joinSlash(path, folderUtf8.c_str(), entry->d_name);
    const WideText widePath = fits ? toWide(path.c_str()) : WideText();
    if (widePath.empty()) {  // past the platform limit
      visitor_.visitPastLimit(folderUtf8.c_str(), entry->d_name);
      continue;
    }
    // Links are followed, as Windows reports a link to a folder as a folder;
    // a dangling link is still reported (as a file) so that its visitor sees
    // it rather than it vanishing from the walk.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      walk(widePath.c_str());
    } else {
      const auto size = static_cast<std::uint64_t>(info.st_size);
      const FindRecord record{0, static_cast<std::uint32_t>(size >> 32),
                              static_cast<std::uint32_t>(size),
                              static_cast<std::uint64_t>(info.st_mtime)};
      visitor_.visitFile(path.c_str(), record);
    }
  }
}

}  // namespace Common
