// Win32 only: folder and file operations, shell folders, path combining.
#include "common/platform/paths.h"
#include "common/platform/win32/combine_path.h"

#include "common/platform/fault_injection.h"

#include "common/platform/win32/windows_api.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

// The shell writes straight into the buffer, so the length has to be synced afterwards; a failure
// gives an empty text.
WideText shellFolder(int folderId) {
  WideText folder;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, folder.data()))) {
    folder.syncLength();
  } else {
    folder.clear();
  }
  return folder;
}

// Joins the folder and name with forward slashes: "C:\Users\x" and "App" give "C:/Users/x/App". If
// any piece does not fit, the result is empty rather than a cut path that would name something
// else.
Utf8Text shellFolderPath(int folderId, const char* name) {
  const WideText folder = shellFolder(folderId);
  Utf8Text path;
  if (folder.empty()) return path;
  path = toUtf8(folder.c_str());
  if (path.empty() || !path.append('/') || !path.append(name)) {
    path.clear();
    return path;
  }
  // Runs after the append, so backslashes inside name are turned as well.
  path.replaceAll('\\', '/');
  return path;
}

WideText temporaryFolder() {
  WideText folder;
  const DWORD n = GetTempPathW(static_cast<DWORD>(WideText::kCapacity), folder.data());
  // On success n is the length without the terminator; when the buffer is too small it is the size
  // needed. A value at or above the capacity therefore means nothing usable was written, and 0
  // means the call failed.
  folder.setLength(n > 0 && n < WideText::kCapacity ? n : 0);
  return folder;
}

// An absolute name replaces the folder instead of being appended to it. On failure out is left
// empty.
bool combinePath(WideText& out, const WideChar* folder, const WideChar* name) {
  if (PathCombineW(out.data(), folder, name) == nullptr) {
    out.clear();
    return false;
  }
  out.syncLength();
  return true;
}

// True for folders as well as files, since having attributes is enough.
bool fileExists(const char* utf8Path) {
  const WideText path = toWide(utf8Path);
  return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const char* utf8Path) {
  const WideText path = toWide(utf8Path);
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Tests for any reparse point, so junctions count as well as symbolic links.
bool isLink(const char* utf8Path) {
  const WideText path = toWide(utf8Path);
  if (path.empty()) return false;
  // The attributes of the last component are its own: links are not followed.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes the last component only: the parent must exist, and a folder that is already there gives
// false.
bool createFolder(const char* utf8Path) {
  if (FaultInjection::fails(FaultSite::kFolderCreate)) return false;
  const WideText path = toWide(utf8Path);
  return !path.empty() && CreateDirectoryW(path.c_str(), nullptr);
}

bool removeEmptyFolder(const char* utf8Path) {
  const WideText path = toWide(utf8Path);
  return !path.empty() && RemoveDirectoryW(path.c_str());
}

bool deleteFileUtf8(const char* utf8Path) {
  if (FaultInjection::fails(FaultSite::kFileDelete)) return false;
  const WideText path = toWide(utf8Path);
  return !path.empty() && DeleteFileW(path.c_str());
}

// Replaces an existing target and returns only once the move has reached the disk. Copying is not
// allowed as a fallback, so a move to another volume fails.
bool replaceFileUtf8(const char* fromUtf8, const char* toUtf8) {
  const WideText from = toWide(fromUtf8);
  const WideText to = toWide(toUtf8);
  return !from.empty() && !to.empty() &&
         MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void removeTree(const char* utf8Path) {
  const WideText path = toWide(utf8Path);
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // The shell's delete takes a list of names ended by two terminators.
  WideChar list[WideText::kCapacity + 1] = {};
  // The list is zeroed and one unit longer than the longest text with its terminator, so two zeros
  // always follow the copied path.
  std::memcpy(list, path.c_str(), path.length() * sizeof(WideChar));
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  // Without FOF_ALLOWUNDO the tree is deleted for good, not sent to the recycle bin; the other
  // flags keep the shell from showing any window.
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&operation);  // best effort: the result is not looked at
}

// FALSE lets the copy overwrite an existing target.
bool copyFileUtf8(const char* fromUtf8, const char* toUtf8) {
  if (FaultInjection::fails(FaultSite::kFileCreate)) return false;
  const WideText from = toWide(fromUtf8);
  const WideText to = toWide(toUtf8);
  return !from.empty() && !to.empty() && CopyFileW(from.c_str(), to.c_str(), FALSE);
}

std::FILE* openStream(const char* utf8Path, const char* mode) {
  const WideText path = toWide(utf8Path);
  const auto wideMode = toWide<8>(mode);
  if (path.empty() || wideMode.empty()) return nullptr;
  // Modes starting with "r" need an existing file, so the simulated creation failure applies only
  // to the others.
  if (mode[0] != 'r' && FaultInjection::fails(FaultSite::kFileCreate)) return nullptr;
  return _wfopen(path.c_str(), wideMode.c_str());
}
