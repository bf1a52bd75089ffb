// What an installation attempt creates, written down before it is created,
// and what it removes once it has ended.
//
// The journal, "uninstall.journal" in the install folder, has the manifest's
// format: its header lines and one line for every file and folder that the
// attempt is about to create (a path that was not there before: what it
// replaces belongs to whoever had it). It is rewritten whole before each
// pack, so that an attempt that is killed midway leaves a journal that
// names at least everything it made. The next attempt into the same folder
// takes that journal over like an earlier manifest, less the paths that the
// earlier manifest names (a finished installation whose journal stayed:
// those are the earlier version's); the uninstaller takes it over too.
//
// When the attempt fails, everything the journal names goes (and the
// folders above the install folder that the attempt made), so a fresh
// install leaves nothing and an upgrade leaves the earlier version as it
// was: its files, manifest and registration. When it succeeds, what the
// earlier manifest of the same product (same GUID) and a stopped attempt's
// journal name, and the new manifest does not, goes: the files, then the
// folders that are empty by then, the earlier shortcut among them. Both are
// removed by the uninstaller's rules (listed_removal.h): a manifest of
// another product, a line no installation writes, and a path through a link
// are left alone.
#pragma once

#include "common/install_settings.h"
#include "common/manifest_format.h"  // kJournalFileName
#include "common/manifest_reader.h"
#include "common/text.h"
#include "installer/progress_monitor.h"
#include "installer/uninstall_manifest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InstallJournal {
 public:
  // Borrows all three; manifest names the base of each destination.
  InstallJournal(const InstallSettings& settings, UninstallManifest& manifest,
                 const char* installPath);
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Reads the earlier manifest and the journal of a stopped attempt (each
  // only when it is of this product), makes the install folder when it is
  // missing (the folders above it too) and records it in the manifest
  // through monitor, and writes the journal. False, with "ERR" logged, when
  // the install folder cannot be made: rollBack then removes the folders
  // above it that it made.
  bool begin(ProgressMonitor& monitor);

  // Before a pack of a recorded destination is unpacked: notes each of its
  // entries (and the folders above them, the destination itself included)
  // that is not there yet, and rewrites the journal.
  void beforePack(const char* destination, const std::uint8_t* bytes, std::uint32_t size);
  // Before one file is put at base/name (the uninstaller's copy): notes it
  // when it is not there yet, and rewrites the journal.
  void beforeFile(const char* base, const char* name);

  // Whether begin found an earlier manifest of this product.
  bool upgrading() const { return earlier_ != nullptr; }

  // After a failure: removes what the journal names and the folders above
  // the install folder that begin made, then the journal.
  void rollBack();
  // After the new manifest has been written: removes what the earlier
  // manifest and the stopped attempt's journal name and the new manifest
  // does not, then the journal.
  void finish();

 private:
  std::string path(const char* name) const;
  void note(const char* base, const std::string& relative);
  void write();
  void removeJournal();
  // What the earlier manifest and the taken-over journal name and the new
  // manifest does not, with the lengths of their bases.
  void collectDropped(std::vector<TextCopy>& gone, std::vector<std::size_t>& bases) const;
  // The journal's lines as the reader takes them: full paths and bases.
  std::unique_ptr<ManifestReader> journalAsRead() const;
  // Reads the manifest at path when it is there and of this product.
  std::unique_ptr<ManifestReader> readOurs(const std::string& file, const char* what) const;

  const InstallSettings& settings_;
  UninstallManifest& manifest_;
  std::string installPath_;
  std::vector<std::string> lines_;  // the journal's lines after the header lines
  std::unique_ptr<ManifestReader> earlier_;
  std::vector<std::string> createdAbove_;  // folders above the install folder, outermost first
  bool written_ = false;
};
