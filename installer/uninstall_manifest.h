// The record of everything the uninstaller will have to remove, kept as the
// lines of "uninstall.info" and written to the install folder at the end of
// a successful install.
//
// File format: "VERSION-1\n", then one line per entry: a key without
// spaces, one space, the value (UTF-8, may hold spaces, may be empty), a
// line feed; every line at most 260 bytes with its key and line feed.
// Paths use "/" and are relative to the base folder that the key names:
//   PF install folder   PD common application data/<productName>
//   UL local application data/<productName>   UD documents/<productName>
//   NA a base folder that is none of those   AP absolute path (no base)
//   RK a registry key ("HKLM " or "HKCU " and the key path, backslashes kept)
#pragma once

#include "common/exception.h"
#include "common/install_settings.h"
#include "common/manifest_format.h"
#include "common/text.h"

#include <vector>

class UninstallManifest {
 public:
  // writeUninstallInfo: "<install path>/uninstall.info" does not fit in 260
  // bytes; the manifest is not written to a shortened path.
  struct path_too_long_error : zet::exception {};

  // save: a line could not be written whole, or the finished file could
  // not take the place of an earlier one (which then stays as it was).
  struct write_error : zet::exception {};

  static constexpr std::size_t kMaxLineBytes = kMaxManifestLineBytes;  // 260

  // Borrows settings (its productName forms the three data folders); copies
  // the install path with "/" separators. Recording is on.
  UninstallManifest(const InstallSettings& settings, const char* installPath);
  UninstallManifest(const UninstallManifest&) = delete;
  UninstallManifest& operator=(const UninstallManifest&) = delete;

  // Appends "<key> <value>\n" while recording is on. A line that would pass
  // 260 bytes is not cut: it is skipped and named on "ERR".
  void addLine(const char* key, const char* value);
  // addLine with the key of base (null: "AP") and path with every "\"
  // turned into "/".
  void recordPath(const char* base, const char* path);
  // The key for a base folder: compared, after its backslashes become "/",
  // byte for byte with the install, common data, local data and documents
  // folders in that order; "NA" when none matches, "AP" for null.
  const char* keyFor(const char* base) const;

  void setRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }

  // Records "uninstall.info" under the install folder, then saves the
  // manifest as "<installPath>/uninstall.info". Raises path_too_long_error
  // when that path passes 260 bytes, FileWriter::open_error when the file
  // cannot be created and write_error when it cannot be written whole.
  void writeUninstallInfo(const char* installPath);
  // Writes the header and every line beside path ("<path>.new"), then puts
  // the file in the place of any earlier one, so that a reader finds the
  // earlier manifest or the whole new one. Raises FileWriter::open_error
  // when the file cannot be created and write_error when any write, or the
  // replacement, fails.
  void save(const char* path) const;

  const std::vector<TextCopy>& lines() const { return lines_; }
  const char* installFolder() const { return installFolder_.c_str(); }
  const char* commonDataFolder() const { return commonDataFolder_.c_str(); }
  const char* localDataFolder() const { return localDataFolder_.c_str(); }
  const char* documentsFolder() const { return documentsFolder_.c_str(); }

 private:
  const InstallSettings& settings_;
  std::vector<TextCopy> lines_;
  Utf8Text installFolder_;
  Utf8Text commonDataFolder_;
  Utf8Text localDataFolder_;
  Utf8Text documentsFolder_;
  bool recording_ = true;
};

// Copies the file named by uninstallExe (relative to the current folder)
// to "<installPath>/<uninstallExe>" and records it as "PF". Does nothing
// when there is no such file; a failed copy records nothing. Best effort:
// errors are logged as "Error creating uninstaller.\n" on "ERR" and the
// install goes on.
void copyUninstaller(const char* installPath, const InstallSettings& settings,
                     UninstallManifest& manifest);
