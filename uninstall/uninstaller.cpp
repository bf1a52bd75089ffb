/*
 * Removes an installed product by working from the lines of its manifest. readManifest fills
 * manifest_, adding the paths of a journal with the same guid, and the deletion steps take their
 * work from it: files, then empty folders, then registry keys. listedCopyOf has to run while the
 * listed files are still in place. keepWhatRemains looks at the disk after the first two steps
 * and, when a listed file stayed, rewrites the manifest for a later run.
 */
#include "uninstall/uninstaller.h"

#include "common/listed_removal.h"
#include "common/log.h"
#include "common/manifest_format.h"
#include "common/mappedfile.h"
#include "common/platform/paths.h"
#include "uninstall/directory_list.h"

#include <cstring>
#include <string>

Uninstaller::Uninstaller(const char* installFolder, RegistryKeyDeleter& registry)
    : manifest_(installFolder), registry_(registry) {}

Uninstaller::Path Uninstaller::manifestPath() const {
  Path path;
  if (*manifest_.installFolder() != 0)
    joinSlash(path, manifest_.installFolder(), kManifestFileName);
  return path;
}

void Uninstaller::readManifest() {
  const Path path = manifestPath();
  manifest_.read(path.c_str());
  // Has to follow the read, because the journal's guid is compared with the manifest's.
  takeJournal();
}

void Uninstaller::takeJournal() {
  Path path;
  if (*manifest_.installFolder() == 0 ||
      !joinSlash(path, manifest_.installFolder(), kJournalFileName) || !fileExists(path.c_str())) {
    return;
  }
  // A reader of its own, so that a journal that fails halfway or belongs to another product adds
  // nothing to manifest_.
  ManifestReader journal(manifest_.installFolder());
  try {
    journal.read(path.c_str());
  } catch (const zet::exception&) {
    Log::write("WARN", "Leaving the journal alone: it cannot be read (%s)\n", path.c_str());
    return;
  }
  // An empty guid in the manifest matches no journal, not even one whose guid is empty too.
  if (*manifest_.guid() == 0 || std::strcmp(journal.guid(), manifest_.guid()) != 0) {
    // Another product's attempt: what it made is not this product's.
    Log::write("WARN", "Leaving the journal of another product alone: %s\n", path.c_str());
    return;
  }
  manifest_.addPathsOf(journal);
  // The journal lists itself through a line made up here, so that deleteFiles takes it with the
  // rest.
  const std::string own = std::string(ManifestKey::kInstallFolder) + ' ' + kJournalFileName;
  ManifestReader itself(manifest_.installFolder());
  itself.readLine(own.c_str());
  manifest_.addPathsOf(itself);
}

void Uninstaller::deleteFiles() { removeListed(manifest_.files(), manifest_.baseLengths()); }

void Uninstaller::deleteDirectories() {
  const char* installFolder = manifest_.installFolder();
  const WideText root = toWide(installFolder);
  if (root.empty()) return;  // nothing to walk, and nothing cut to walk
  DirectoryList list;
  Common::DirectoryWalker(list).walk(root.c_str());
  // A folder's path is longer than its parent's: C:/app/a/b is tried before C:/app/a, which may be
  // empty by then.
  sortLongestFirst(list.folders());
  LinkCheck links;
  for (const TextCopy& folder : list.folders()) {
    // The walk follows links; what lies behind one is not the product's.
    if (!links.clean(folder.c_str(), std::strlen(installFolder))) continue;
    removeEmptyFolder(folder.c_str());  // a folder that holds anything stays
  }
}

void Uninstaller::deleteRegistryKeys() {
  std::vector<TextCopy>& keys = manifest_.registryKeys();
  // Sorts manifest_'s own list, so registryKeys() gives this order afterwards. A subkey's text is
  // longer than its parent's and goes first.
  sortLongestFirst(keys);
  for (const TextCopy& text : keys) {
    Log::write("LOG", "About to delete registry key: %s\n", text.c_str());
    const char* blank = std::strchr(text.c_str(), ' ');
    if (blank == nullptr || blank[1] == 0) continue;
    const std::size_t tokenLength = static_cast<std::size_t>(blank - text.c_str());
    RegistryKeyDeleter::Root root;
    // "HKCU Software\X" has its blank at index 4 and its key path from 5. The length is tested
    // too, because "HKCUX" would pass a comparison of four characters.
    if (tokenLength == 4 && std::strncmp(text.c_str(), "HKCU", 4) == 0) {
      root = RegistryKeyDeleter::Root::kCurrentUser;
    } else if (tokenLength == 4 && std::strncmp(text.c_str(), "HKLM", 4) == 0) {
      root = RegistryKeyDeleter::Root::kLocalMachine;
    } else {
      continue;
    }
    const WideText key = toWide(blank + 1);
    if (key.empty()) continue;  // too long for the registry call: skipped, never cut
    registry_.deleteKey(root, key.c_str());
  }
}

// Matches by content, not by path, since the program may be running from a copy elsewhere. The
// first equal file in manifest order wins.
TextCopy Uninstaller::listedCopyOf(const std::vector<std::uint8_t>& program) const {
  if (program.empty()) return TextCopy("");
  for (const TextCopy& path : manifest_.files()) {
    if (isDirectory(path.c_str()) || !fileExists(path.c_str())) continue;
    try {
      const CoreMappedFile listed(path.c_str());
      if (listed.size() == program.size() &&
          std::memcmp(listed.data(), program.data(), program.size()) == 0) {
        return TextCopy(path.c_str());
      }
    } catch (const zet::exception&) {
      // an empty or unreadable file is not the program
    }
  }
  return TextCopy("");
}

bool Uninstaller::keepWhatRemains(const char* uninstallerPath) {
  const Path manifest = manifestPath();
  const std::vector<TextCopy>& files = manifest_.files();
  // Indexes into files() that are used on lines() below as well, so the two lists must stay
  // parallel.
  std::vector<std::size_t> left;
  // The value files.size() means that no line names the uninstaller.
  std::size_t uninstallerLine = files.size();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const char* path = files[i].c_str();
    if (std::strcmp(path, manifest.c_str()) == 0) continue;
    if (uninstallerPath != nullptr && std::strcmp(path, uninstallerPath) == 0) {
      uninstallerLine = i;
      // Not counted as left: the uninstaller alone is no reason to keep the manifest.
      continue;
    }
    if (fileExists(path)) left.push_back(i);
  }
  // Only a file that stayed keeps the rest: a folder that stays because it
  // holds something of the user's is left alone, as it always is.
  bool fileLeft = false;
  for (std::size_t i : left) {
    if (isDirectory(files[i].c_str())) continue;
    fileLeft = true;
    Log::write("WARN", "Could not remove %s\n", files[i].c_str());
  }
  if (!fileLeft || manifest.empty()) return fileLeft;
  createFolder(manifest_.installFolder());  // best effort: it may have gone with the rest
  const std::vector<TextCopy>& lines = manifest_.lines();
  bool written = false;
  try {
    ManifestFileWriter out(manifest.c_str());
    if (*manifest_.guid() != 0) out.line(ManifestKey::kGuid, manifest_.guid());
    if (*manifest_.product() != 0) out.line(ManifestKey::kProduct, manifest_.product());
    out.line(ManifestKey::kName, manifest_.displayName());
    for (std::size_t i : left) out.rawLine(lines[i].c_str());
    if (uninstallerLine < files.size()) out.rawLine(lines[uninstallerLine].c_str());
    for (const TextCopy& key : manifest_.registryKeys())
      out.line(ManifestKey::kRegistryKey, key.c_str());
    out.line(ManifestKey::kInstallFolder, kManifestFileName);
    written = out.commit();
  } catch (const zet::exception&) {
    // the file beside it could not be made: nothing was written
  }
  if (!written) Log::write("ERR", "Unable to write %s\n", manifest.c_str());
  // Also true when the write failed, because listed files are still there either way.
  return true;
}
