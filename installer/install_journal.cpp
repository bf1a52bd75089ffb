#include "installer/install_journal.h"

#include "common/file.h"
#include "common/listed_removal.h"
#include "common/log.h"
#include "common/manifest_format.h"
#include "common/platform/paths.h"
#include "pack/pack_format.h"

#include <algorithm>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string withSlashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// A path as the file system may compare it: separators alike, ASCII letters
// without case, and every other byte of a multi-byte character taken as
// any other (Windows folds their case by its own table). Two paths that
// fold alike may be one file: an earlier path that folds like a new one is
// never removed, at worst an earlier file stays.
std::string folded(const char* path) {
  std::string text = withSlashes(path);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (static_cast<unsigned char>(c) >= 0x80) c = '\x80';
  }
  return text;
}

// The names of a pack's entries, in directory order, up to the first record
// that cannot be read (the unpacker stops there too).
std::vector<std::string> entryNames(const std::uint8_t* bytes, std::uint32_t size) {
  using namespace PackFormat;
  std::vector<std::string> names;
  Header header;
  if (bytes == nullptr || readHeader(bytes, size, header) != HeaderCheck::kGood) return names;
  Entry entry;
  for (RecordIterator records(bytes, size, header); !records.atEnd();) {
    if (records.next(entry) != RecordCheck::kGood) break;
    if (isSafeName(entry.name)) names.emplace_back(withSlashes(entry.name));
  }
  return names;
}

}  // namespace

InstallJournal::InstallJournal(const InstallSettings& settings, UninstallManifest& manifest,
                               const char* installPath)
    : settings_(settings), manifest_(manifest), installPath_(orEmpty(installPath)) {}

InstallJournal::~InstallJournal() = default;

std::string InstallJournal::path(const char* name) const { return installPath_ + "/" + name; }

std::unique_ptr<ManifestReader> InstallJournal::readOurs(const std::string& file,
                                                         const char* what) const {
  if (!fileExists(file.c_str())) return nullptr;
  std::unique_ptr<ManifestReader> reader(new ManifestReader(installPath_.c_str()));
  try {
    reader->read(file.c_str());
  } catch (const zet::exception&) {
    Log::write("WARN", "Leaving the %s alone: it cannot be read (%s)\n", what, file.c_str());
    return nullptr;
  }
  if (settings_.productGUID == nullptr || std::string(reader->guid()) != settings_.productGUID) {
    // Another product's: its files are not ours to remove.
    Log::write("WARN", "Leaving the %s of another product alone: %s\n", what, file.c_str());
    return nullptr;
  }
  return reader;
}

bool InstallJournal::begin(ProgressMonitor& monitor) {
  earlier_ = readOurs(path(kManifestFileName), "earlier manifest");
  if (earlier_) Log::write("LOG", "Upgrading the installation of %s\n", earlier_->displayName());
  const std::unique_ptr<ManifestReader> stopped = readOurs(path(kJournalFileName), "journal");
  if (stopped) {
    Log::write("LOG", "Taking over the journal of an installation that was stopped\n");
    // A journal beside a manifest that names the same paths is that of an
    // installation that finished (and could not delete it, or was stopped
    // just after its manifest): those paths are the earlier version's, and
    // a failure now must leave them.
    std::vector<std::string> earlierFiles;
    if (earlier_) {
      for (const TextCopy& file : earlier_->files()) earlierFiles.push_back(folded(file.c_str()));
      std::sort(earlierFiles.begin(), earlierFiles.end());
    }
    for (std::size_t i = 0; i < stopped->lines().size(); ++i) {
      if (std::binary_search(earlierFiles.begin(), earlierFiles.end(),
                             folded(stopped->files()[i].c_str())))
        continue;
      lines_.emplace_back(stopped->lines()[i].c_str());
    }
  }

  if (!isDirectory(installPath_.c_str())) {
    // Every missing folder on the way, outermost first; only the last one,
    // the install folder, can be named in a manifest. A prefix that cannot
    // be made may be no folder at all (a drive, a server's name).
    for (std::size_t i = 1; i < installPath_.size(); ++i) {
      if (!isSeparator(installPath_[i]) || isSeparator(installPath_[i - 1])) continue;
      const std::string folder = installPath_.substr(0, i);
      if (folder.back() == ':' || isDirectory(folder.c_str())) continue;
      // Noted before it is made: nothing that fails after the creation
      // (an allocation) can lose it.
      createdAbove_.push_back(folder);
      if (!createFolder(folder.c_str())) createdAbove_.pop_back();
    }
    const std::string destination = withSlashes(installPath_);
    lines_.push_back(std::string(manifest_.keyFor(destination.c_str())) + ' ');
    if (!createFolder(installPath_.c_str()) && !isDirectory(installPath_.c_str())) {
      Log::write("ERR", "Unable to create the install folder %s\n", installPath_.c_str());
      return false;
    }
    monitor.onDirectory(destination.c_str(), "");
  }
  write();
  return true;
}

void InstallJournal::note(const char* base, const std::string& relative) {
  lines_.push_back(std::string(manifest_.keyFor(base)) + ' ' + relative);
}

void InstallJournal::beforePack(const char* destination, const std::uint8_t* bytes,
                                std::uint32_t size) {
  const std::string base = orEmpty(destination);
  // Each entry and the folders above it, once each: the unpacker makes a
  // missing folder even when the pack has no entry of its own for it.
  std::vector<std::string> paths(1, std::string());
  for (const std::string& name : entryNames(bytes, size)) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      paths.push_back(name.substr(0, slash));
    }
    paths.push_back(name);
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  for (const std::string& relative : paths) {
    const std::string full = relative.empty() ? base : base + "/" + relative;
    if (!fileExists(full.c_str())) note(base.c_str(), relative);
  }
  write();
}

void InstallJournal::beforeFile(const char* base, const char* name) {
  const std::string relative = withSlashes(orEmpty(name));
  if (fileExists((std::string(orEmpty(base)) + "/" + relative).c_str())) return;
  note(base, relative);
  write();
}

void InstallJournal::write() {
  if (!isDirectory(installPath_.c_str())) return;
  try {
    ManifestFileWriter out(path(kJournalFileName).c_str());
    out.line(ManifestKey::kGuid, orEmpty(settings_.productGUID));
    out.line(ManifestKey::kProduct, orEmpty(settings_.productName));
    out.line(ManifestKey::kName, orEmpty(settings_.productDisplayName));
    for (const std::string& line : lines_) out.rawLine(line.c_str());
    written_ = out.commit();
  } catch (const zet::exception&) {
    written_ = false;
  }
  // This attempt still knows what it made; only a kill would lose it now.
  if (!written_)
    Log::write("WARN", "Unable to write the journal %s\n", path(kJournalFileName).c_str());
}

std::unique_ptr<ManifestReader> InstallJournal::journalAsRead() const {
  std::unique_ptr<ManifestReader> reader(new ManifestReader(installPath_.c_str()));
  const std::string product =
      std::string(ManifestKey::kProduct) + ' ' + orEmpty(settings_.productName);
  reader->readLine(product.c_str());
  for (const std::string& line : lines_) reader->readLine(line.c_str());
  return reader;
}

void InstallJournal::removeJournal() {
  // Paths formed without the heap: this runs after failures, allocation
  // failures among them, and must not fail itself.
  for (const char* name : {kJournalFileName, "uninstall.journal.new", "uninstall.info.new"}) {
    ManifestReader::Path file;
    if (joinSlash(file, installPath_.c_str(), name))
      deleteFileUtf8(file.c_str());  // best effort: gone, or never there
  }
}

void InstallJournal::rollBack() {
  Log::write("LOG", "Removing what this installation made\n");
  removeJournal();
  const std::unique_ptr<ManifestReader> made = journalAsRead();
  removeListed(made->files(), made->baseLengths());
  for (auto folder = createdAbove_.rbegin(); folder != createdAbove_.rend(); ++folder) {
    removeEmptyFolder(folder->c_str());  // only when nothing else came into it
  }
  lines_.clear();
}

void InstallJournal::finish() {
  // The installation is complete once its manifest is written: nothing from
  // here on fails it. What cannot be done stays, with a word on "WARN".
  std::vector<TextCopy> gone;
  std::vector<std::size_t> bases;
  try {
    collectDropped(gone, bases);
  } catch (...) {
    Log::write("WARN",
               "Unable to tell what the new version no longer has; nothing earlier is removed\n");
    gone.clear();
    bases.clear();
  }
  removeJournal();
  try {
    for (const TextCopy& file : gone)
      Log::write("LOG", "Removing what the new version no longer has: %s\n", file.c_str());
    removeListed(gone, bases);
  } catch (...) {
    Log::write("WARN", "Unable to remove all that the new version no longer has\n");
  }
}

void InstallJournal::collectDropped(std::vector<TextCopy>& gone,
                                    std::vector<std::size_t>& bases) const {
  ManifestReader installed(installPath_.c_str());
  try {
    installed.read(path(kManifestFileName).c_str());
  } catch (const zet::exception&) {
    // Without the new manifest nothing can be told apart: nothing goes.
    Log::write("WARN", "Unable to read the new manifest back; nothing earlier is removed\n");
    return;
  }
  std::vector<std::string> kept;
  for (const TextCopy& file : installed.files()) kept.push_back(folded(file.c_str()));
  std::sort(kept.begin(), kept.end());

  const auto collect = [&](const ManifestReader& reader) {
    for (std::size_t i = 0; i < reader.files().size(); ++i) {
      const char* file = reader.files()[i].c_str();
      if (std::binary_search(kept.begin(), kept.end(), folded(file))) continue;
      gone.emplace_back(file);
      bases.push_back(reader.baseLengths()[i]);
    }
  };
  if (earlier_) collect(*earlier_);
  collect(*journalAsRead());
}
