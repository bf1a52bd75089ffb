// One uninstall run: reads the manifest uninstall.info that the installer
// left in the install folder and removes what it lists, in three steps.
#pragma once

#include "common/exception.h"
#include "common/text.h"
#include "uninstall/registry_key_deleter.h"

#include <cstdint>
#include <vector>

class Uninstaller {
 public:
  // The manifest's first line is not exactly "VERSION-1\n".
  struct version_error : zet::exception {};

  // A full path read from the manifest: at most 1,024 bytes.
  using Path = FixedText<char, 1025>;

  // For the install folder (UTF-8, no trailing separator, kept as given);
  // no file access. The registry is borrowed for deleteRegistryKeys.
  Uninstaller(const char* installFolder, RegistryKeyDeleter& registry);

  // The install folder, "/" and "uninstall.info"; empty when the folder is
  // empty or the result does not fit a Path.
  Path manifestPath() const;

  // Reads the manifest. Raises File::open_error when it cannot be opened
  // and version_error when its first line is wrong; an empty file is an
  // empty manifest. A line longer than the reader's piece of 1,023 bytes,
  // a line that holds a zero byte, and a full path that would not fit a
  // Path, are skipped with a "WARN" line: a cut path could name another
  // file. Line lengths are the bytes read, so such a line never takes the
  // next one with it.
  //
  // The manifest may have been written by someone other than our
  // installer (see manifest_filter.h), so only what an installation of
  // ours can have written is taken; every other line is skipped with a
  // "WARN" line and reading goes on: a "PRODUCT" that is no single folder
  // name; a "PF", "PD", "UL" or "UD" path that could leave its base; an
  // "AP" path that is not a shortcut file directly in the user's or the
  // common desktop folder; an "RK" text that is not the registration key of
  // the GUID read before it.
  void readManifest();

  const char* guid() const { return guid_.c_str(); }
  const char* product() const { return product_.c_str(); }
  // The "NAME" line's text; "this program" until one is read.
  const char* displayName() const { return displayName_.c_str(); }
  // Full paths of the file and folder lines, in manifest order.
  const std::vector<TextCopy>& files() const { return files_; }
  // The "RK" texts ("HKCU" or "HKLM", a blank, the key path), in order.
  const std::vector<TextCopy>& registryKeys() const { return registryKeys_; }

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
  // left (files and folders), the line of uninstallerPath (a listed path, empty for none; the
  // caller puts the program back there), the registry lines and its own
  // line, and returns true: the registration must then stay (step 3 is not
  // run), so that a later uninstall removes the rest. False when no listed
  // file is left (listed folders that stay hold only what is not ours).
  bool keepWhatRemains(const char* uninstallerPath);

 private:
  // The location codes whose lines name a path relative to a base.
  enum Base { kInstallFolder, kCommonData, kLocalData, kDocuments, kBaseCount };

  void handleLine(char* line);
  bool accepted(const char* key, const char* value) const;
  void formBases();
  void addRelative(Base base, const char* value);

  TextCopy guid_;
  TextCopy product_;
  TextCopy displayName_;
  TextCopy installFolder_;
  Utf8Text bases_[kBaseCount];
  bool baseKnown_[kBaseCount] = {};
  // The user's and the common desktop folder (UTF-8), for the "AP" lines.
  Utf8Text desktops_[2];
  std::vector<TextCopy> files_;
  std::vector<TextCopy> lines_;  // the manifest line of each of files_
  // For each of files_, the length of its base: the folders below it are
  // checked for links before anything is deleted.
  std::vector<std::size_t> baseLengths_;
  std::vector<TextCopy> registryKeys_;
  RegistryKeyDeleter& registry_;
};
