/*
 * Gathers one line for each item the uninstaller must remove and writes them out together at the
 * end. recordPath chooses the key through keyFor, unifies the separators and passes the result to
 * addLine, the one place that appends to lines_ and obeys the recording switch. writeUninstallInfo
 * adds the manifest's own entry and then saves, so it has to come last: a line added later is not
 * in the file.
 */
#include "installer/uninstall_manifest.h"

#include "common/log.h"
#include "common/manifest_format.h"
#include "common/platform/filewriter.h"
#include "common/platform/paths.h"

#include <cstring>

namespace {

Utf8Text withSlashes(const char* path) {
  Utf8Text copy;
  copy.assign(path);
  copy.replaceAll('\\', '/');
  return copy;
}

// An empty stored folder matches nothing, so an empty base gets "NA" instead of that folder's key.
// Letter case and a trailing slash count: "C:/Apps/Zet/" is not "C:/Apps/Zet".
bool sameFolder(const Utf8Text& folder, const Utf8Text& base) {
  return !folder.empty() && folder.length() == base.length() &&
         std::memcmp(folder.c_str(), base.c_str(), base.length()) == 0;
}

}  // namespace

UninstallManifest::UninstallManifest(const InstallSettings& settings, const char* installPath)
    : installFolder_(withSlashes(installPath)),
      commonDataFolder_(shellFolderPath(kShellFolderCommonAppData, orEmpty(settings.productName))),
      localDataFolder_(shellFolderPath(kShellFolderLocalAppData, orEmpty(settings.productName))),
      documentsFolder_(shellFolderPath(kShellFolderDocuments, orEmpty(settings.productName))) {}

void UninstallManifest::addLine(const char* key, const char* value) {
  if (!recording_) return;
  ShortText line;
  if (!formManifestLine(line, key, value)) {
    // A cut line would name another file, or run into the next line.
    Log::write("ERR", "Uninstall manifest line too long, not recorded: %s %s\n", key,
               orEmpty(value));
    return;
  }
  lines_.emplace_back(line.c_str());
}

const char* UninstallManifest::keyFor(const char* base) const {
  if (base == nullptr) return ManifestKey::kAbsolute;
  Utf8Text folder;
  // A base too long to hold is treated as unknown, since a cut copy might equal one of the known
  // folders.
  if (!folder.assign(base)) return ManifestKey::kUnnamedBase;
  folder.replaceAll('\\', '/');
  if (sameFolder(installFolder_, folder)) return ManifestKey::kInstallFolder;
  if (sameFolder(commonDataFolder_, folder)) return ManifestKey::kCommonData;
  if (sameFolder(localDataFolder_, folder)) return ManifestKey::kLocalData;
  if (sameFolder(documentsFolder_, folder)) return ManifestKey::kDocuments;
  return ManifestKey::kUnnamedBase;
}

// With the install folder "C:\Apps\Zet" as base, the path "bin\tool.exe" becomes the line "PF
// bin/tool.exe".
void UninstallManifest::recordPath(const char* base, const char* path) {
  Utf8Text value;
  if (!value.assign(orEmpty(path))) {
    Log::write("ERR", "Uninstall manifest line too long, not recorded: %s\n", path);
    return;
  }
  value.replaceAll('\\', '/');
  addLine(keyFor(base), value.c_str());
}

void UninstallManifest::writeUninstallInfo(const char* installPath) {
  ShortText base;
  base.assign(installPath);  // at most 260 bytes; a longer path is rejected below
  base.replaceAll('\\', '/');
  // Must precede save, so that the manifest lists itself and the uninstaller removes it too.
  recordPath(base.c_str(), kManifestFileName);
  ShortText path;
  if (!joinSlash(path, installPath, kManifestFileName)) {
    Log::write("ERR", "Uninstall manifest path too long: %s/%s\n", installPath, kManifestFileName);
    ZET_RAISE(path_too_long_error, "UninstallManifest::writeUninstallInfo",
              "installer/uninstall_manifest.cpp");
  }
  save(path.c_str());
}

void UninstallManifest::save(const char* path) const {
  ManifestFileWriter writer(path);
  for (const TextCopy& line : lines_) {
    ShortText formed;
    formed.assign(line.c_str(), line.length());  // fits: addLine formed it
    writer.formedLine(formed);
  }
  // The loop does not check single writes; a failure there has to surface in this one result.
  if (!writer.commit()) {
    Log::write("ERR", "Unable to write the uninstall manifest %s\n", path);
    ZET_RAISE(write_error, "UninstallManifest::save", "installer/uninstall_manifest.cpp");
  }
}

void copyUninstaller(const char* installPath, const InstallSettings& settings,
                     UninstallManifest& manifest) {
  try {
    const char* name = settings.uninstallExe;
    if (name == nullptr || *name == 0 || !fileExists(name)) return;
    ShortText destination;
    if (!joinSlash(destination, installPath, name)) {
      // Never copied to a shortened path: the registration would not find it.
      Log::write("ERR", "Error creating uninstaller.\n");
      return;
    }
    // The same relative name serves as source, under the current folder, and as the recorded path,
    // under installPath. Recording waits for the copy to succeed.
    if (copyFileUtf8(name, destination.c_str())) manifest.recordPath(installPath, name);
  } catch (...) {
    Log::write("ERR", "Error creating uninstaller.\n");
  }
}
