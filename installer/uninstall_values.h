// The values of the uninstall registration, formed from the settings and
// the install path, and the manifest's "RK" text for the key. Portable, so
// the texts can be checked without a registry.
#pragma once

#include "common/install_settings.h"
#include "common/manifest_format.h"  // kUninstallKeyParent
#include "common/text.h"

#include <cstdint>
#include <vector>

// The part of the registry the registration goes to: the machine's, tried
// first, or the user's.
enum class RegistryRoot { LocalMachine, CurrentUser };

struct RegistryValue {
  enum Type { kText, kNumber };
  const char* name;  // ASCII value name
  Type type;
  WideText text;         // kText: at most 259 bytes of UTF-8 as UTF-16
  std::uint32_t number;  // kNumber
};

// The thirteen values in the order they are written: DisplayName,
// UninstallString ("\"<path>\\<uninstallExe>\"", quoted so that a path with
// spaces starts the program and not a program named by its first word),
// DisplayIcon, InstallLocation, Publisher, DisplayVersion, EstimatedSize,
// VersionMajor, VersionMinor, NoModify, NoRepair, QuietUninstallString
// (UninstallString, a blank and "/S": what deployment tools run to remove
// the product without a question; left out when it passes 259 bytes) and
// InstallDate (installDate, the day of the installation as YYYYMMDD). An
// absent text setting is written as the empty text; a plain text past 259
// bytes is cut there. Returns false (and leaves values empty) when a path or
// UninstallString passes 259 bytes: a shortened one would point at another
// file.
bool uninstallValues(const InstallSettings& settings, const char* installPath,
                     std::uint32_t estimatedKiB, const char* installDate,
                     std::vector<RegistryValue>& values);

// The local calendar day as InstallDate has it: "YYYYMMDD" ("20261221").
// Empty for a day that cannot be one (month 13, year 10000).
ShortText installDateText(unsigned year, unsigned month, unsigned day);

// "HKLM <keyPath>" or "HKCU <keyPath>" in UTF-8; empty when it does not fit.
Utf8Text registrationManifestValue(RegistryRoot root, const WideChar* keyPath);

// Whether a registration's InstallLocation names the install folder (both
// UTF-8): the same once "/" and "\" are taken alike, ASCII letters without
// case and separators at the end dropped. Other letters must match byte for
// byte: when in doubt, the registration is another installation's.
bool namesInstallFolder(const char* installLocation, const char* installPath);
