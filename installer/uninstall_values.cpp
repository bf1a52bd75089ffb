/*
 * Forms the uninstall registration as an ordered list in memory, so that no registry call is made
 * here. uninstallValues appends to the caller's vector through small helpers, of which only the
 * path helper can fail. The required paths come early, so a failure is known before the remaining
 * values are formed. The same list later serves twice: its names tell the backup what to read, and
 * its contents are what gets written. The other functions settle the date text, the comparison of
 * two folder texts and the manifest line for the key.
 */
#include "installer/uninstall_values.h"

#include "common/log.h"
#include "common/windows_path_rule.h"

#include <initializer_list>

namespace {

using ValueText = FixedText<char, 260>;  // 259 bytes and a terminator

// A plain text: formed into 259 bytes as any registry text (cut when longer).
void addText(std::vector<RegistryValue>& values, const char* name, const char* text) {
  values.push_back(
      {name, RegistryValue::kText, formatWide<WideText::kCapacity>("%s", orEmpty(text)), 0});
}

// A path or command: never cut, since a shortened one names another file.
bool addPath(std::vector<RegistryValue>& values, const char* name,
             std::initializer_list<const char*> parts) {
  ValueText text;
  // The limit counts UTF-8 bytes. UTF-16 never needs more units than UTF-8 has bytes, so a text
  // that passes here also fits the wide text.
  if (!concatenate(text, parts)) {
    Log::write("ERR", "Uninstall registration value too long: %s\n", name);
    return false;
  }
  values.push_back({name, RegistryValue::kText, toWide(text.c_str()), 0});
  return true;
}

void addNumber(std::vector<RegistryValue>& values, const char* name, std::uint32_t number) {
  values.push_back({name, RegistryValue::kNumber, WideText(), number});
}

}  // namespace

bool uninstallValues(const InstallSettings& settings, const char* installPath,
                     std::uint32_t estimatedKiB, const char* installDate,
                     std::vector<RegistryValue>& values) {
  values.clear();
  const char* path = orEmpty(installPath);
  const char* uninstallExe = orEmpty(settings.uninstallExe);
  addText(values, "DisplayName", settings.productDisplayName);
  // The first failure stops the chain, so one text at most is logged. With an uninstallExe of 10
  // bytes the quotes, the backslash and the name take 13, which leaves 246 bytes for the path.
  const bool ok = addPath(values, "UninstallString", {"\"", path, "\\", uninstallExe, "\""}) &&
                  addPath(values, "DisplayIcon", {path, "\\", orEmpty(settings.mainExe)}) &&
                  addPath(values, "InstallLocation", {path});
  if (!ok) {
    // DisplayName, and perhaps some paths, are already in the list; a caller must not get half a
    // registration.
    values.clear();
    return false;
  }
  addText(values, "Publisher", settings.companyDisplayName);
  addText(values, "DisplayVersion", settings.displayVersion);
  addNumber(values, "EstimatedSize", estimatedKiB);
  addNumber(values, "VersionMajor", static_cast<std::uint32_t>(settings.versionMajor));
  addNumber(values, "VersionMinor", static_cast<std::uint32_t>(settings.versionMinor));
  addNumber(values, "NoModify", 1);
  addNumber(values, "NoRepair", 1);
  // Four bytes longer than UninstallString: for a path that leaves no room
  // it is left out (and named on "ERR") rather than lose the registration.
  addPath(values, "QuietUninstallString", {"\"", path, "\\", uninstallExe, "\" /S"});
  addText(values, "InstallDate", installDate);
  return true;
}

ShortText installDateText(unsigned year, unsigned month, unsigned day) {
  ShortText text;
  // These bounds keep the result at exactly eight digits: 2026, 3, 7 gives "20260307". The day is
  // not compared with the length of the month.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return text;
  text = formatShort("%04u%02u%02u", year, month, day);
  return text;
}

bool namesInstallFolder(const char* installLocation, const char* installPath) {
  const auto trimmed = [](const char* text) {
    std::size_t n = textLength(text);
    while (n > 0 && WindowsPathRule::isSeparator(text[n - 1])) --n;
    return n;
  };
  const char* a = orEmpty(installLocation);
  const char* b = orEmpty(installPath);
  const std::size_t n = trimmed(a);
  // Needing n > 0 keeps an absent or empty location from matching an empty path. "C:/Apps/Tool/"
  // and "c:\apps\tool" both trim to 12 characters and are then compared over those 12.
  return n > 0 && n == trimmed(b) && WindowsPathRule::sameFolderText(a, b, n);
}

Utf8Text registrationManifestValue(RegistryRoot root, const WideChar* keyPath) {
  Utf8Text value;
  const Utf8Text key = toUtf8(keyPath);
  if (key.empty()) return value;
  if (!value.append(root == RegistryRoot::LocalMachine ? "HKLM " : "HKCU ") ||
      !value.append(key.c_str())) {
    // The root prefix may already be in the text when the key does not fit, and a prefix alone
    // must not reach the manifest.
    value.clear();
  }
  return value;
}
