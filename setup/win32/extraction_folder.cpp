// Win32 only (kernel32, advapi32): the extraction folder of setup.exe.
#include "setup/win32/extraction_folder.h"

#include <ntsecapi.h>

// Makes a randomly named folder for setup.exe to unpack into and later deletes it with its
// contents. createExtractionFolder draws one number per attempt and hands back a path only once
// CreateDirectoryW has made that folder. removeFolderTree gives a copy of such a path to the
// recursive removeTree, which deletes contents before the folder that holds them.
bool systemRandom(unsigned long long& value) { return RtlGenRandom(&value, sizeof value) != FALSE; }

bool createExtractionFolder(const wchar_t* parent, RandomSource random, SetupPath& folder) {
  folder.truncate(0);
  for (int attempt = 0; attempt < 64; ++attempt) {
    unsigned long long value = 0;
    if (!random(value)) break;
    SetupPath candidate;
    if (!candidate.append(parent) || !candidate.append(L"setup-") ||
        !candidate.appendHex(value, 16))
      break;
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      folder = candidate;
      return true;
    }
    // Anything of that name, folder or file, belongs to someone else.
    const DWORD error = GetLastError();
    // Another error, such as a missing parent, would meet the next name too, so trying again is
    // pointless.
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  return false;
}

namespace {

// Removes what `folder` holds and then the folder; `depth` bounds the
// recursion for a tree that someone else keeps growing.
bool removeTree(SetupPath& folder, int depth) {
  // The recursion shares one path buffer: an entry's name is appended, handled and cut back to
  // this length.
  const int base = folder.length();
  bool removed = true;
  // At depth 16 nothing is listed, so RemoveDirectoryW below succeeds only on an empty folder.
  if (depth < 16 && folder.append(L"\\*")) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(folder.c_str(), &entry);
    folder.truncate(base);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const wchar_t* name = entry.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        if (!folder.append(L"\\") || !folder.append(name)) {
          removed = false;
          folder.truncate(base);
          continue;
        }
        const DWORD attributes = entry.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_READONLY)
          SetFileAttributesW(folder.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        bool gone;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
          gone = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(folder.c_str())
                                                         : DeleteFileW(folder.c_str());
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY) gone = removeTree(folder, depth + 1);
        else gone = DeleteFileW(folder.c_str()) != FALSE;
        removed = removed && gone;
        folder.truncate(base);
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
  }
  // RemoveDirectoryW stands first so that it runs even after an entry failed.
  return RemoveDirectoryW(folder.c_str()) != FALSE && removed;
}

}  // namespace

bool removeFolderTree(const SetupPath& folder) {
  // An empty path would turn the search pattern into "\*", the root of the current drive.
  if (folder.length() == 0) return false;
  SetupPath path = folder;
  return removeTree(path, 0);
}
