// Folder and file operations on UTF-8 paths, and the shell's known folders.
#pragma once

#include "common/text.h"

#include <cstdio>

// Known-folder ids (the Windows CSIDL numbers).
enum ShellFolderId : int {
  kShellFolderDocuments = 5,       // CSIDL_PERSONAL
  kShellFolderDesktop = 16,        // CSIDL_DESKTOPDIRECTORY
  kShellFolderCommonDesktop = 25,  // CSIDL_COMMON_DESKTOPDIRECTORY
  kShellFolderLocalAppData = 28,   // CSIDL_LOCAL_APPDATA
  kShellFolderCommonAppData = 35,  // CSIDL_COMMON_APPDATA
  kShellFolderProgramFiles = 38,   // CSIDL_PROGRAM_FILES
};

// The folder's current path (not created when missing), "/" and name, as
// UTF-8 with every backslash turned into "/". Empty when the folder is not
// known or the result does not fit.
Utf8Text shellFolderPath(int folderId, const char* name);

// The folder's current path as the platform gives it; empty when unknown.
WideText shellFolder(int folderId);

// The user's temporary-files folder, with its trailing separator.
WideText temporaryFolder();

// True when the attributes of the path can be read (a folder counts).
bool fileExists(const char* utf8Path);
// True when the path exists and is a folder.
bool isDirectory(const char* utf8Path);
// True when the path itself (not what it leads to) is a symbolic link, a
// junction or another reparse point.
bool isLink(const char* utf8Path);
// Creates one folder; false when it exists already or cannot be made.
bool createFolder(const char* utf8Path);
// Removes one empty folder; false when it is not there, not empty, or refused.
bool removeEmptyFolder(const char* utf8Path);
// Deletes one file; false when it could not be deleted.
bool deleteFileUtf8(const char* utf8Path);
// Removes a folder with everything in it (best effort, result not reported).
void removeTree(const char* utf8Path);
// Copies a file, replacing the destination. False on failure.
bool copyFileUtf8(const char* fromUtf8, const char* toUtf8);
// Moves a file onto another name in the same folder, replacing what is
// there in one step: a reader finds the old file or the new one, never a
// part. False on failure (both files then stay as they were).
bool replaceFileUtf8(const char* fromUtf8, const char* toUtf8);
// Opens a UTF-8 path as a C stream in the given mode; null on failure.
std::FILE* openStream(const char* utf8Path, const char* mode);
