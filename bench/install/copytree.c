/* Win32 only: the floor of the install benchmark, a plain copy.
 *
 *   copytree.exe copy SOURCE TARGET    copies the tree SOURCE into TARGET
 *                                      (created with its parents), file by
 *                                      file with CopyFileW, uncompressed
 *   copytree.exe remove TARGET         removes the tree TARGET: every file,
 *                                      then each folder once it is empty
 *
 * Exits 0, 1 when any file or folder failed (each named on standard error),
 * 2 on a usage error. Paths up to the platform's limit of 259 units. */
#include "common/platform/win32/windows_api.h"

#include <stdio.h>
#include <wchar.h>

static int failures = 0;

static void fail(const wchar_t* what, const wchar_t* path) {
  fwprintf(stderr, L"copytree: cannot %ls %ls (error %lu)\n", what, path, GetLastError());
  ++failures;
}

static int join(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
  return _snwprintf(out, MAX_PATH, L"%ls\\%ls", folder, name) > 0 && wcslen(out) < MAX_PATH - 1;
}

static int isDots(const wchar_t* name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

/* Creates target and its missing parents. */
static void makeFolders(const wchar_t* target) {
  wchar_t path[MAX_PATH];
  wcsncpy(path, target, MAX_PATH - 1);
  path[MAX_PATH - 1] = 0;
  for (wchar_t* p = path + 3; *p; ++p) { /* past "C:\" */
    if (*p != L'\\') continue;
    *p = 0;
    CreateDirectoryW(path, NULL); /* an existing parent is fine */
    *p = L'\\';
  }
  if (!CreateDirectoryW(path, NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
    fail(L"create", path);
}

static void copyTree(const wchar_t* source, const wchar_t* target) {
  wchar_t pattern[MAX_PATH];
  if (!join(pattern, source, L"*")) {
    fail(L"list", source);
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, NULL, 0);
  if (find == INVALID_HANDLE_VALUE) {
    fail(L"list", source);
    return;
  }
  do {
    if (isDots(found.cFileName)) continue;
    wchar_t from[MAX_PATH], to[MAX_PATH];
    if (!join(from, source, found.cFileName) || !join(to, target, found.cFileName)) {
      fail(L"name", found.cFileName);
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!CreateDirectoryW(to, NULL)) fail(L"create", to);
      copyTree(from, to);
    } else if (!CopyFileW(from, to, FALSE)) {
      fail(L"copy", from);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

static void removeTree(const wchar_t* target) {
  wchar_t pattern[MAX_PATH];
  if (!join(pattern, target, L"*")) {
    fail(L"list", target);
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, NULL, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (isDots(found.cFileName)) continue;
      wchar_t path[MAX_PATH];
      if (!join(path, target, found.cFileName)) {
        fail(L"name", found.cFileName);
        continue;
      }
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(path);
      else if (!DeleteFileW(path)) fail(L"delete", path);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  if (!RemoveDirectoryW(target)) fail(L"remove", target);
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && wcscmp(argv[1], L"copy") == 0) {
    makeFolders(argv[3]);
    copyTree(argv[2], argv[3]);
  } else if (argc == 3 && wcscmp(argv[1], L"remove") == 0) {
    removeTree(argv[2]);
  } else {
    fprintf(stderr, "usage: copytree copy SOURCE TARGET | copytree remove TARGET\n");
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
