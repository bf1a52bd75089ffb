// The rules by which what a manifest lists is removed, shared by the
// uninstaller and by the installer when an upgrade leaves files of the
// earlier version behind or an attempt fails. Paths are full UTF-8 paths as
// ManifestReader gives them, each with the length of its base.
#pragma once

#include "common/manifest_reader.h"
#include "common/text.h"

#include <cstddef>
#include <vector>

// Longest first; texts of equal length keep their order. A folder's path is
// longer than its parent's, so sub-folders come before their folders.
void sortLongestFirst(std::vector<TextCopy>& texts);

// Whether a path reaches its last component below its base (its first
// baseLength bytes) through real folders only: a symbolic link or junction
// below the base, which someone who can write the folder may have planted
// there, would make a deletion act on whatever it leads to. A path that
// does not is named on "WARN". The last folder found clean is remembered:
// a manifest and a walk name the files of a folder together, so most paths
// need no look at the file system.
class LinkCheck {
 public:
  bool clean(const char* path, std::size_t baseLength);

 private:
  ManifestReader::Path lastClean_;
};

// Deletes every listed path that is not a folder, then removes the listed
// folders that are empty by then, longest path first, each announced on
// "LOG" with "About to delete: %s\n". A path that passes through a link is
// left alone. Best effort: what cannot go stays, silently.
void removeListed(const std::vector<TextCopy>& paths, const std::vector<std::size_t>& baseLengths);
