#include "uninstall/uninstaller.h"

#include "common/file.h"
#include "common/log.h"
#include "common/manifest_format.h"
#include "common/mappedfile.h"
#include "common/platform/paths.h"
#include "uninstall/directory_list.h"
#include "uninstall/manifest_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Longest first; texts of equal length keep their order. Sorted by
// counting the lengths: as stable as std::stable_sort, linear, and much
// smaller in the program than the library's merge sort.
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

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Writes one manifest line: prefix, text and a line feed. No printf: in
// the program that would link MinGW's own formatter (about 22 KB) for
// nothing but "%s".
void putLine(std::FILE* out, const char* prefix, const char* text) {
  std::fputs(prefix, out);
  std::fputs(text, out);
  std::fputc('\n', out);
}

// Whether a path reaches its last component below the base (its first
// baseLength bytes) through real folders only. The last folder found clean
// is remembered: the manifest and the walk name the files of a folder
// together, so most paths need no look at the file system.
class LinkCheck {
 public:
  bool clean(const char* path, std::size_t baseLength) {
    const std::size_t length = std::strlen(path);
    std::size_t parent = length;
    while (parent > 0 && !isSeparator(path[parent - 1])) --parent;
    if (parent == 0 || parent - 1 <= baseLength) return true;  // directly in the base
    const std::size_t parentLength = parent - 1;
    if (lastClean_.length() == parentLength &&
        std::memcmp(lastClean_.c_str(), path, parentLength) == 0) {
      return true;
    }
    Uninstaller::Path folder;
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

 private:
  Uninstaller::Path lastClean_;
};

}  // namespace

Uninstaller::Uninstaller(const char* installFolder, RegistryKeyDeleter& registry)
    : displayName_("this program"), installFolder_(installFolder), registry_(registry) {
  // The install folder base keeps its separators as received; it is known
  // from the start, unlike the shell-folder bases. An empty folder (an
  // argument text that did not convert) is no base: "/" + value would name
  // a path at the root of the current drive.
  baseKnown_[kInstallFolder] =
      !installFolder_.empty() && bases_[kInstallFolder].assign(installFolder_.c_str());
}

Uninstaller::Path Uninstaller::manifestPath() const {
  Path path;
  if (!installFolder_.empty()) joinSlash(path, installFolder_.c_str(), kManifestFileName);
  return path;
}

void Uninstaller::readManifest() {
  const Path path = manifestPath();
  // An empty path opens nothing and raises File::open_error.
  File file(path.empty() ? nullptr : path.c_str());
  char line[File::kLineCapacity];
  std::size_t n = file.readLine(line);
  if (n == 0) return;  // an empty manifest lists nothing
  if (n != kManifestHeaderLength || std::memcmp(line, kManifestHeader, n) != 0)
    ZET_RAISE(Uninstaller::version_error, "Uninstaller::readManifest", "uninstall/uninstaller");

  desktops_[0] = toUtf8(shellFolder(kShellFolderDesktop).c_str());
  desktops_[1] = toUtf8(shellFolder(kShellFolderCommonDesktop).c_str());

  bool skipping = false;  // inside the remaining pieces of an over-long line
  while (!file.atEnd()) {
    // The length is what was read, never strlen: a zero byte inside a line
    // must not make the whole line look like the head of an over-long one.
    n = file.readLine(line);
    if (n == 0) continue;
    // A piece without its line end is a whole line only at the end of the file.
    const bool complete = line[n - 1] == '\n' || file.atEnd();
    if (skipping) {
      skipping = !complete;
      continue;
    }
    if (!complete) {
      Log::write("WARN", "Skipping an over-long manifest line.\n");
      skipping = true;
      continue;
    }
    if (line[n - 1] == '\n') line[--n] = 0;
    // The installer never writes a zero byte; such a line is damaged, and
    // the text before the zero could name another file.
    if (std::memchr(line, 0, n) != nullptr) {
      Log::write("WARN", "Skipping a manifest line that holds a zero byte.\n");
      continue;
    }
    handleLine(line);
  }
}

void Uninstaller::handleLine(char* line) {
  char* blank = std::strchr(line, ' ');
  const char* value = "";
  if (blank != nullptr) {
    *blank = 0;
    value = blank + 1;
  }
  const char* key = line;
  if (!accepted(key, value)) {
    Log::write("WARN", "Skipping a manifest line that no installation writes: %s %s\n", key, value);
    return;
  }
  if (std::strcmp(key, "GUID") == 0) {
    guid_.assign(value);
  } else if (std::strcmp(key, "PRODUCT") == 0) {
    product_.assign(value);
    formBases();
  } else if (std::strcmp(key, "NAME") == 0) {
    displayName_.assign(value);
  } else if (std::strcmp(key, "PF") == 0) {
    addRelative(kInstallFolder, value);
  } else if (std::strcmp(key, "PD") == 0) {
    addRelative(kCommonData, value);
  } else if (std::strcmp(key, "UL") == 0) {
    addRelative(kLocalData, value);
  } else if (std::strcmp(key, "UD") == 0) {
    addRelative(kDocuments, value);
  } else if (std::strcmp(key, "AP") == 0) {
    // A shortcut directly in a desktop folder: nothing lies between.
    std::size_t folderLength = std::strlen(value);
    while (folderLength > 0 && !isSeparator(value[folderLength - 1])) --folderLength;
    files_.emplace_back(value);
    lines_.emplace_back((std::string("AP ") + value).c_str());
    baseLengths_.push_back(folderLength > 0 ? folderLength - 1 : 0);
  } else if (std::strcmp(key, "RK") == 0) {
    registryKeys_.emplace_back(value);
  }
  // Any other key ("NA" among them) is ignored.
}

bool Uninstaller::accepted(const char* key, const char* value) const {
  if (std::strcmp(key, "PRODUCT") == 0) return isSafeSingleName(value);
  if (std::strcmp(key, "PF") == 0 || std::strcmp(key, "PD") == 0 || std::strcmp(key, "UL") == 0 ||
      std::strcmp(key, "UD") == 0) {
    return isSafeRelativePath(value);
  }
  if (std::strcmp(key, "AP") == 0) {
    return isDesktopShortcut(value, desktops_[0].c_str()) ||
           isDesktopShortcut(value, desktops_[1].c_str());
  }
  if (std::strcmp(key, "RK") == 0) return isProductRegistryKey(value, guid_.c_str());
  return true;  // the other keys delete nothing
}

void Uninstaller::formBases() {
  static constexpr struct {
    Base base;
    int folder;
  } kShellBases[] = {
      {kLocalData, kShellFolderLocalAppData},
      {kCommonData, kShellFolderCommonAppData},
      {kDocuments, kShellFolderDocuments},
  };
  for (const auto& shell : kShellBases) {
    if (baseKnown_[shell.base]) continue;  // a base, once set, stays
    // shellFolderPath gives forward slashes only, and is empty when the
    // platform does not know the folder: the code's lines are then ignored.
    bases_[shell.base] = shellFolderPath(shell.folder, product_.c_str());
    baseKnown_[shell.base] = !bases_[shell.base].empty();
  }
}

void Uninstaller::addRelative(Base base, const char* value) {
  if (!baseKnown_[base]) return;
  Path path;
  if (!joinSlash(path, bases_[base].c_str(), value)) {
    Log::write("WARN", "Skipping a manifest path that is too long.\n");
    return;
  }
  files_.emplace_back(path.c_str());
  static constexpr const char* kCodes[kBaseCount] = {"PF ", "PD ", "UL ", "UD "};
  lines_.emplace_back((std::string(kCodes[base]) + value).c_str());
  baseLengths_.push_back(bases_[base].length());
}

void Uninstaller::deleteFiles() {
  std::vector<TextCopy> folders;
  LinkCheck links;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const TextCopy& path = files_[i];
    if (!links.clean(path.c_str(), baseLengths_[i])) continue;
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

void Uninstaller::deleteDirectories() {
  const WideText root = toWide(installFolder_.c_str());
  if (root.empty()) return;  // nothing to walk, and nothing cut to walk
  DirectoryList list;
  Common::DirectoryWalker(list).walk(root.c_str());
  sortLongestFirst(list.folders());
  LinkCheck links;
  for (const TextCopy& folder : list.folders()) {
    // The walk follows links; what lies behind one is not the product's.
    if (!links.clean(folder.c_str(), installFolder_.length())) continue;
    removeEmptyFolder(folder.c_str());  // a folder that holds anything stays
  }
}

void Uninstaller::deleteRegistryKeys() {
  sortLongestFirst(registryKeys_);
  for (const TextCopy& text : registryKeys_) {
    Log::write("LOG", "About to delete registry key: %s\n", text.c_str());
    const char* blank = std::strchr(text.c_str(), ' ');
    if (blank == nullptr || blank[1] == 0) continue;
    const std::size_t tokenLength = static_cast<std::size_t>(blank - text.c_str());
    RegistryKeyDeleter::Root root;
    if (tokenLength == 4 && std::strncmp(text.c_str(), "HKCU", 4) == 0) {
      root = RegistryKeyDeleter::Root::kCurrentUser;
    } else if (tokenLength == 4 && std::strncmp(text.c_str(), "HKLM", 4) == 0) {
      root = RegistryKeyDeleter::Root::kLocalMachine;
    } else {
      continue;
    }
    const WideText key = toWide(blank + 1);
    if (key.empty()) continue;  // too long for the registry call: skipped, never cut
    registry_.deleteKey(root, key.c_str());
  }
}

TextCopy Uninstaller::listedCopyOf(const std::vector<std::uint8_t>& program) const {
  if (program.empty()) return TextCopy("");
  for (const TextCopy& path : files_) {
    if (isDirectory(path.c_str()) || !fileExists(path.c_str())) continue;
    try {
      const CoreMappedFile listed(path.c_str());
      if (listed.size() == program.size() && std::memcmp(listed.data(), program.data(), program.size()) == 0) {
        return TextCopy(path.c_str());
      }
    } catch (const zet::exception&) {
      // an empty or unreadable file is not the program
    }
  }
  return TextCopy("");
}

bool Uninstaller::keepWhatRemains(const char* uninstallerPath) {
  const Path manifest = manifestPath();
  std::vector<std::size_t> left;
  std::size_t uninstallerLine = files_.size();
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const char* path = files_[i].c_str();
    if (std::strcmp(path, manifest.c_str()) == 0) continue;
    if (uninstallerPath != nullptr && std::strcmp(path, uninstallerPath) == 0) {
      uninstallerLine = i;
      continue;
    }
    if (fileExists(path)) left.push_back(i);
  }
  // Only a file that stayed keeps the rest: a folder that stays because it
  // holds something of the user's is left alone, as it always is.
  bool fileLeft = false;
  for (std::size_t i : left) {
    if (isDirectory(files_[i].c_str())) continue;
    fileLeft = true;
    Log::write("WARN", "Could not remove %s\n", files_[i].c_str());
  }
  if (!fileLeft || manifest.empty()) return fileLeft;
  createFolder(installFolder_.c_str());  // best effort: it may have gone with the rest
  std::FILE* out = openStream(manifest.c_str(), "wb");
  if (out == nullptr) {
    Log::write("ERR", "Unable to write %s\n", manifest.c_str());
    return true;
  }
  std::fputs(kManifestHeader, out);
  if (!guid_.empty()) putLine(out, "GUID ", guid_.c_str());
  if (!product_.empty()) putLine(out, "PRODUCT ", product_.c_str());
  putLine(out, "NAME ", displayName_.c_str());
  for (std::size_t i : left) putLine(out, "", lines_[i].c_str());
  if (uninstallerLine < files_.size()) putLine(out, "", lines_[uninstallerLine].c_str());
  for (const TextCopy& key : registryKeys_) putLine(out, "RK ", key.c_str());
  putLine(out, "PF ", kManifestFileName);
  std::fclose(out);
  return true;
}
