// One uninstall run: reads the manifest uninstall.info that the installer
// left in the install folder and removes what it lists, in three steps.
#pragma once

#include "common/exception.h"
#include "common/manifest_reader.h"
#include "common/text.h"
#include "uninstall/registry_key_deleter.h"

#include <cstdint>
#include <vector>

class Uninstaller {
 public:
  // The manifest's first line is not exactly "VERSION-1\n".
  using version_error = ManifestReader::version_error;

  // A full path read from the manifest: at most 1,024 bytes.
  using Path = ManifestReader::Path;

  // For the install folder (UTF-8, no trailing separator, kept as given);
  // no file access. The registry is borrowed for deleteRegistryKeys.
  Uninstaller(const char* installFolder, RegistryKeyDeleter& registry);

  // The install folder, "/" and "uninstall.info"; empty when the folder is
  // empty or the result does not fit a Path.
  Path manifestPath() const;

  // Reads the manifest by the rules of ManifestReader::read (only what an
  // installation of ours can have written is taken). Raises
  // File::open_error when it cannot be opened and version_error when its
  // first line is wrong; an empty file is an empty manifest.
  void readManifest();

  const char* guid() const { return manifest_.guid(); }
  const char* product() const { return manifest_.product(); }
  // The "NAME" line's text; "this program" until one is read.
  const char* displayName() const { return manifest_.displayName(); }
  // Full paths of the file and folder lines, in manifest order.
  const std::vector<TextCopy>& files() const { return manifest_.files(); }
  // The "RK" texts ("HKCU" or "HKLM", a blank, the key path), in order.
  const std::vector<TextCopy>& registryKeys() const { return manifest_.registryKeys(); }

  // Step 1: deletes every listed path that is not a folder (each file that
  // went is noted on "DBG" with "Removed %s\n"), then removes the listed
  // folders that are empty by then, longest path first, each announced on
  // "LOG" with "About to delete: %s\n".
  //
  // In steps 1 and 2 a path that reaches its last component through a link
  // (a symbolic link or junction below its base, which someone who can
  // write the install folder may have planted there) is left alone with a
  // "WARN" line: the deletion would act on whatever the link leads to.
  void deleteFiles();
  // Step 2: removes every empty folder of the install folder's tree,
  // deepest first; a folder that still holds anything keeps its ancestors.
  void deleteDirectories();
  // Step 3: deletes the listed registry keys, longest text first, each
  // announced on "LOG" with "About to delete registry key: %s\n".
  void deleteRegistryKeys();

  // The listed file with these bytes (those of the running program, a copy
  // of the uninstaller that the registration starts); empty when there is
  // none. Called before deleteFiles.
  TextCopy listedCopyOf(const std::vector<std::uint8_t>& program) const;
  // After steps 1 and 2: when listed files are still there (one held open
  // by another program, say), writes uninstall.info anew (making the
  // install folder again if it went) with the header, the lines of what is
  // left (files and folders), the line of uninstallerPath (a listed path,
  // empty for none; the caller puts the program back there), the registry
  // lines and its own line, and returns true: the registration must then
  // stay (step 3 is not run), so that a later uninstall removes the rest.
  // The new manifest is written beside the old one and replaces it only
  // once every line is written: when it cannot be written whole, an
  // uninstall.info that is still there stays as it was, none is left cut
  // short, and "Unable to write %s\n" goes to "ERR". False when no listed
  // file is left (listed folders that stay hold only what is not ours).
  bool keepWhatRemains(const char* uninstallerPath);

 private:
  ManifestReader manifest_;
  RegistryKeyDeleter& registry_;
};
