#include "common/manifest_filter.h"

#include "common/manifest_format.h"
#include "common/windows_path_rule.h"

#include <cstring>

namespace {

using WindowsPathRule::asciiLower;
using WindowsPathRule::isControl;
using WindowsPathRule::isSeparator;

// A name of at most 8 characters (then ".lnk") holding a "~": the shape of
// a short name the file system makes for a longer name, which may be the
// name of a file with another extension ("document.lnkx" is "DOCUME~1.LNK").
bool mayBeShortName(const char* stem, std::size_t n) {
  return n <= 8 && std::memchr(stem, '~', n) != nullptr;
}

bool endsWithLnk(const char* name, std::size_t n) {
  static constexpr char kExtension[] = ".lnk";
  constexpr std::size_t kLength = sizeof kExtension - 1;
  if (n < kLength) return false;
  for (std::size_t i = 0; i < kLength; ++i) {
    if (asciiLower(name[n - kLength + i]) != kExtension[i]) return false;
  }
  return true;
}

}  // namespace

bool isSafeSingleName(const char* name) { return WindowsPathRule::isSingleName(name); }

bool isSafeRelativePath(const char* path) { return WindowsPathRule::staysInside(path); }

bool isDesktopShortcut(const char* path, const char* desktopFolder) {
  if (path == nullptr || desktopFolder == nullptr) return false;
  std::size_t folderLength = std::strlen(desktopFolder);
  if (folderLength > 0 && isSeparator(desktopFolder[folderLength - 1])) --folderLength;
  if (folderLength == 0) return false;

  const std::size_t n = std::strlen(path);
  if (n <= folderLength + 1 || !isSeparator(path[folderLength])) return false;
  if (!WindowsPathRule::sameFolderText(path, desktopFolder, folderLength)) return false;

  const char* name = path + folderLength + 1;
  const std::size_t nameLength = n - folderLength - 1;
  for (std::size_t i = 0; i < nameLength; ++i) {
    const char c = name[i];
    if (isSeparator(c) || c == ':' || isControl(c) || std::strchr("*?\"<>|", c) != nullptr)
      return false;
  }
  // Ending in ".lnk" also rules out trailing dots and spaces, and the names
  // "." and "..".
  if (!endsWithLnk(name, nameLength) || nameLength == 4) return false;
  return !mayBeShortName(name, nameLength - 4);
}

bool isProductRegistryKey(const char* text, const char* guid) {
  if (text == nullptr || !isSafeSingleName(guid)) return false;
  if (std::strncmp(text, "HKLM ", 5) != 0 && std::strncmp(text, "HKCU ", 5) != 0) return false;
  const char* key = text + 5;
  const std::size_t parentLength = sizeof kUninstallKeyParent - 1;
  return std::strncmp(key, kUninstallKeyParent, parentLength) == 0 && key[parentLength] == '\\' &&
         std::strcmp(key + parentLength + 1, guid) == 0;
}
