#include "common/listed_removal.h"

#include "common/log.h"
#include "common/platform/paths.h"

#include <algorithm>
#include <cstring>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Sorted by counting the lengths: as stable as std::stable_sort, linear,
// and much smaller in the program than the library's merge sort.
void sortLongestFirst(std::vector<TextCopy>& texts) {
  std::size_t longest = 0;
  for (const TextCopy& text : texts) longest = std::max(longest, text.length());
  // next[longest - length]: where the next text of that length goes.
  std::vector<std::size_t> next(longest + 2, 0);
  for (const TextCopy& text : texts) ++next[longest - text.length() + 1];
  for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
  std::vector<TextCopy> sorted(texts.size());
  for (TextCopy& text : texts) sorted[next[longest - text.length()]++].swap(text);
  texts.swap(sorted);
}

bool LinkCheck::clean(const char* path, std::size_t baseLength) {
  const std::size_t length = std::strlen(path);
  std::size_t parent = length;
  while (parent > 0 && !isSeparator(path[parent - 1])) --parent;
  if (parent == 0 || parent - 1 <= baseLength) return true;  // directly in the base
  const std::size_t parentLength = parent - 1;
  if (lastClean_.length() == parentLength &&
      std::memcmp(lastClean_.c_str(), path, parentLength) == 0) {
    return true;
  }
  ManifestReader::Path folder;
  for (std::size_t i = baseLength + 1; i <= parentLength; ++i) {
    if (i < parentLength && !isSeparator(path[i])) continue;
    if (!folder.assign(path, i) || isLink(folder.c_str())) {
      Log::write("WARN", "Skipping a path that passes through a link: %s\n", path);
      return false;
    }
  }
  lastClean_.assign(path, parentLength);
  return true;
}

void removeListed(const std::vector<TextCopy>& paths, const std::vector<std::size_t>& baseLengths) {
  std::vector<TextCopy> folders;
  LinkCheck links;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const TextCopy& path = paths[i];
    if (!links.clean(path.c_str(), i < baseLengths.size() ? baseLengths[i] : 0)) continue;
    // Deleting as a file never removes a folder, so a path is only looked
    // at when that fails: most lines name files, and this saves one call
    // to the file system for each of them. Best effort: what cannot go
    // stays.
    if (deleteFileUtf8(path.c_str())) {
      Log::write("DBG", "Removed %s\n", path.c_str());
    } else if (isDirectory(path.c_str())) {
      folders.emplace_back(path.c_str());
    }
  }
  sortLongestFirst(folders);
  for (const TextCopy& folder : folders) {
    Log::write("LOG", "About to delete: %s\n", folder.c_str());
    removeEmptyFolder(folder.c_str());  // succeeds only for an empty folder
  }
}
