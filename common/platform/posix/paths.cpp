// POSIX only: folder and file operations; shell folders under a chosen root.
#include "common/platform/paths.h"

#include "common/platform/fault_injection.h"
#include "common/platform/posix/shell_folders.h"

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The default is worked out once, at first use, so a later change of TMPDIR has no effect here;
// setShellFolderRoot replaces the text in place.
std::string& shellRoot() {
  static std::string root = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zet-shell";
  }();
  return root;
}

const char* folderName(int folderId) {
  switch (folderId) {
    case kShellFolderDocuments: return "Documents";
    case kShellFolderDesktop: return "Desktop";
    case kShellFolderCommonDesktop: return "CommonDesktop";
    case kShellFolderLocalAppData: return "LocalAppData";
    case kShellFolderCommonAppData: return "CommonAppData";
    case kShellFolderProgramFiles: return "ProgramFiles";
    default: return nullptr;
  }
}

}  // namespace

void setShellFolderRoot(const char* root) { shellRoot() = root ? root : ""; }

WideText shellFolder(int folderId) {
  const char* name = folderName(folderId);
  if (name == nullptr) return WideText();
  return toWide((shellRoot() + "/" + name).c_str());
}

// An unknown folder id gives an empty path, so callers must test for that before using it.
Utf8Text shellFolderPath(int folderId, const char* name) {
  Utf8Text path;
  const WideText folder = shellFolder(folderId);
  if (folder.empty()) return path;
  path = toUtf8(folder.c_str());
  // A path that does not fit is emptied rather than left cut, as a cut path could name some other
  // file.
  if (!path.append('/') || !path.append(name)) path.clear();
  // Lets name be spelled with Windows separators: "a\b.txt" ends up as "a/b.txt" below the folder.
  path.replaceAll('\\', '/');
  return path;
}

// Unlike the shell root, TMPDIR is read again on each call. The closing slash lets a file name be
// appended directly.
WideText temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return toWide((std::string(tmp && *tmp ? tmp : "/tmp") + "/").c_str());
}

bool fileExists(const char* utf8Path) {
  struct stat info {};
  // toWide gives an empty text past the path limit, so a longer path counts as absent even where
  // the file system holds such a file. The functions below apply the same test.
  return !toWide(utf8Path).empty() && ::stat(utf8Path, &info) == 0;
}

bool isDirectory(const char* utf8Path) {
  struct stat info {};
  return !toWide(utf8Path).empty() && ::stat(utf8Path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool isLink(const char* utf8Path) {
  struct stat info {};
  // lstat looks at the link itself, while fileExists and isDirectory follow it. A dangling link is
  // therefore a link here but does not exist there.
  return !toWide(utf8Path).empty() && ::lstat(utf8Path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool createFolder(const char* utf8Path) {
  if (FaultInjection::fails(FaultSite::kFolderCreate)) return false;
  return !toWide(utf8Path).empty() && ::mkdir(utf8Path, 0755) == 0;
}

bool removeEmptyFolder(const char* utf8Path) {
  return !toWide(utf8Path).empty() && ::rmdir(utf8Path) == 0;
}

bool deleteFileUtf8(const char* utf8Path) {
  if (FaultInjection::fails(FaultSite::kFileDelete)) return false;
  return !toWide(utf8Path).empty() && ::unlink(utf8Path) == 0;
}

bool replaceFileUtf8(const char* fromUtf8, const char* toUtf8) {
  return !toWide(fromUtf8).empty() && !toWide(toUtf8).empty() && std::rename(fromUtf8, toUtf8) == 0;
}

void removeTree(const char* utf8Path) {
  if (!fileExists(utf8Path)) return;
  // Entries come children first (FTW_DEPTH), because a folder must be empty to be removed. Links
  // are not followed (FTW_PHYS), so what they point to outside the tree stays. Returning 0 keeps
  // the walk going after an entry that could not be removed.
  auto remove = [](const char* path, const struct stat*, int, struct FTW*) -> int {
    ::remove(path);
    return 0;
  };
  ::nftw(utf8Path, remove, 16, FTW_DEPTH | FTW_PHYS);
}

bool copyFileUtf8(const char* fromUtf8, const char* toUtf8) {
  std::FILE* from = openStream(fromUtf8, "rb");
  if (from == nullptr) return false;
  std::FILE* to = openStream(toUtf8, "wb");
  bool ok = to != nullptr;
  char buffer[65536];
  while (ok) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, from);
    if (n == 0) break;
    ok = std::fwrite(buffer, 1, n, to) == n;
  }
  // fread returns 0 both at the end and on an error; just ferror tells them apart.
  ok = ok && !std::ferror(from);
  std::fclose(from);
  // Closing flushes the last buffered bytes, so a full disk may show up only here and must fail
  // the copy.
  if (to != nullptr && std::fclose(to) != 0) ok = false;
  return ok;
}

std::FILE* openStream(const char* utf8Path, const char* mode) {
  if (toWide(utf8Path).empty()) return nullptr;
  // Modes that start with 'r' do not count as creating a file, so the injected fault passes them
  // by.
  if (mode[0] != 'r' && FaultInjection::fails(FaultSite::kFileCreate)) return nullptr;
  return std::fopen(utf8Path, mode);
}
