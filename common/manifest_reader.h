// Reads an uninstall manifest ("uninstall.info", or an installation's
// journal in the same format) into the full paths and registry keys it
// lists, taking only what an installation of ours can have written there.
// The uninstaller removes what it lists; the installer reads the manifest
// of an earlier installation (and the journal of an attempt that was
// stopped) to remove what the new installation no longer has.
#pragma once

#include "common/exception.h"
#include "common/text.h"

#include <cstddef>
#include <vector>

class ManifestReader {
 public:
  // The manifest's first line is not exactly "VERSION-1\n".
  struct version_error : zet::exception {};

  // A full path read from the manifest: at most 1,024 bytes.
  using Path = FixedText<char, 1025>;

  // For the install folder (UTF-8, no trailing separator, kept as given):
  // the base of the "PF" lines. No file access.
  explicit ManifestReader(const char* installFolder);

  // Reads the manifest file at path. Raises File::open_error when it cannot
  // be opened and version_error when its first line is wrong; an empty file
  // is an empty manifest. A line longer than the reader's piece of 1,023
  // bytes, a line that holds a zero byte, and a full path that would not
  // fit a Path, are skipped with a "WARN" line: a cut path could name
  // another file. Line lengths are the bytes read, so such a line never
  // takes the next one with it.
  //
  // The manifest may have been written by someone other than our
  // installer (see manifest_filter.h), so only what an installation of
  // ours can have written is taken; every other line is skipped with a
  // "WARN" line and reading goes on: a "PRODUCT" that is no single folder
  // name; a "PF", "PD", "UL" or "UD" path that could leave its base; an
  // "AP" path that is not a shortcut file directly in the user's or the
  // common desktop folder; an "RK" text that is not the registration key of
  // the GUID read before it.
  void read(const char* path);
  // Takes one line (without its line end) by the same rules, as if it came
  // next in a manifest: the installer reads its journal back this way.
  void readLine(const char* line);

  const char* installFolder() const { return installFolder_.c_str(); }
  const char* guid() const { return guid_.c_str(); }
  const char* product() const { return product_.c_str(); }
  // The "NAME" line's text; "this program" until one is read.
  const char* displayName() const { return displayName_.c_str(); }
  // Full paths of the file and folder lines, in manifest order.
  const std::vector<TextCopy>& files() const { return files_; }
  // For each of files(), its manifest line without the line end ("PF bin").
  const std::vector<TextCopy>& lines() const { return lines_; }
  // For each of files(), the length of its base: the folders below it are
  // checked for links before anything is deleted (listed_removal.h).
  const std::vector<std::size_t>& baseLengths() const { return baseLengths_; }
  // The "RK" texts ("HKCU" or "HKLM", a blank, the key path), in order.
  std::vector<TextCopy>& registryKeys() { return registryKeys_; }
  const std::vector<TextCopy>& registryKeys() const { return registryKeys_; }

 private:
  // The location codes whose lines name a path relative to a base.
  enum Base { kInstallFolder, kCommonData, kLocalData, kDocuments, kBaseCount };

  void handleLine(char* line);
  void knowDesktops();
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
  bool desktopsKnown_ = false;
  std::vector<TextCopy> files_;
  std::vector<TextCopy> lines_;
  std::vector<std::size_t> baseLengths_;
  std::vector<TextCopy> registryKeys_;
};
