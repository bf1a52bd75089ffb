#include "common/manifest_reader.h"

#include "common/file.h"
#include "common/log.h"
#include "common/manifest_filter.h"
#include "common/manifest_format.h"
#include "common/platform/paths.h"

#include <cstring>
#include <string>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

}  // namespace

ManifestReader::ManifestReader(const char* installFolder)
    : displayName_("this program"), installFolder_(orEmpty(installFolder)) {
  // The install folder base keeps its separators as received; it is known
  // from the start, unlike the shell-folder bases. An empty folder (an
  // argument text that did not convert) is no base: "/" + value would name
  // a path at the root of the current drive.
  baseKnown_[kInstallFolder] =
      !installFolder_.empty() && bases_[kInstallFolder].assign(installFolder_.c_str());
}

void ManifestReader::read(const char* path) {
  // An empty path opens nothing and raises File::open_error.
  File file(path == nullptr || *path == 0 ? nullptr : path);
  char line[File::kLineCapacity];
  std::size_t n = file.readLine(line);
  if (n == 0) return;  // an empty manifest lists nothing
  if (n != kManifestHeaderLength || std::memcmp(line, kManifestHeader, n) != 0)
    ZET_RAISE(ManifestReader::version_error, "ManifestReader::read", "common/manifest_reader");

  knowDesktops();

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

void ManifestReader::knowDesktops() {
  if (desktopsKnown_) return;
  desktops_[0] = toUtf8(shellFolder(kShellFolderDesktop).c_str());
  desktops_[1] = toUtf8(shellFolder(kShellFolderCommonDesktop).c_str());
  desktopsKnown_ = true;
}

void ManifestReader::readLine(const char* line) {
  knowDesktops();
  std::string copy = orEmpty(line);
  handleLine(&copy[0]);
}

void ManifestReader::handleLine(char* line) {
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
  if (is(key, ManifestKey::kGuid)) {
    guid_.assign(value);
  } else if (is(key, ManifestKey::kProduct)) {
    product_.assign(value);
    formBases();
  } else if (is(key, ManifestKey::kName)) {
    displayName_.assign(value);
  } else if (is(key, ManifestKey::kInstallFolder)) {
    addRelative(kInstallFolder, value);
  } else if (is(key, ManifestKey::kCommonData)) {
    addRelative(kCommonData, value);
  } else if (is(key, ManifestKey::kLocalData)) {
    addRelative(kLocalData, value);
  } else if (is(key, ManifestKey::kDocuments)) {
    addRelative(kDocuments, value);
  } else if (is(key, ManifestKey::kAbsolute)) {
    // A shortcut directly in a desktop folder: nothing lies between.
    std::size_t folderLength = std::strlen(value);
    while (folderLength > 0 && !isSeparator(value[folderLength - 1])) --folderLength;
    files_.emplace_back(value);
    lines_.emplace_back((std::string(ManifestKey::kAbsolute) + ' ' + value).c_str());
    baseLengths_.push_back(folderLength > 0 ? folderLength - 1 : 0);
  } else if (is(key, ManifestKey::kRegistryKey)) {
    registryKeys_.emplace_back(value);
  }
  // Any other key ("NA" among them) is ignored.
}

bool ManifestReader::accepted(const char* key, const char* value) const {
  if (is(key, ManifestKey::kProduct)) return isSafeSingleName(value);
  if (is(key, ManifestKey::kInstallFolder) || is(key, ManifestKey::kCommonData) ||
      is(key, ManifestKey::kLocalData) || is(key, ManifestKey::kDocuments)) {
    return isSafeRelativePath(value);
  }
  if (is(key, ManifestKey::kAbsolute)) {
    return isDesktopShortcut(value, desktops_[0].c_str()) ||
           isDesktopShortcut(value, desktops_[1].c_str());
  }
  if (is(key, ManifestKey::kRegistryKey)) return isProductRegistryKey(value, guid_.c_str());
  return true;  // the other keys delete nothing
}

void ManifestReader::formBases() {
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

void ManifestReader::addRelative(Base base, const char* value) {
  if (!baseKnown_[base]) return;
  Path path;
  if (!joinSlash(path, bases_[base].c_str(), value)) {
    Log::write("WARN", "Skipping a manifest path that is too long.\n");
    return;
  }
  files_.emplace_back(path.c_str());
  static constexpr const char* kCodes[kBaseCount] = {
      ManifestKey::kInstallFolder, ManifestKey::kCommonData, ManifestKey::kLocalData,
      ManifestKey::kDocuments};
  lines_.emplace_back((std::string(kCodes[base]) + ' ' + value).c_str());
  baseLengths_.push_back(bases_[base].length());
}
