// Win32 only: the installation's temporary folder, made anew and held.
#pragma once

#include "common/platform/win32/scoped_handle.h"
#include "installer/folder_access.h"

// The rights of the program's own access token (advapi32).
TokenRights processTokenRights();

// The security descriptor that AdministratorsOnly stands for, in the
// system's descriptor language: owned by Administrators (an owner may always
// rewrite the access list, so it must not be the user), a protected access
// list with full access for Administrators and SYSTEM, inherited by the
// files and folders made in it.
extern const wchar_t kAdministratorsOnlySddl[];

// Creates the folder, which must not exist, with that access (UserDefault:
// inherited from its parent), and opens it in the same step (NtCreateFile
// with FILE_CREATE: no other process can slip its own folder in between),
// without sharing deletion, so that it can be neither removed nor renamed
// (nor any folder above it) while the handle is held. An invalid handle when
// the folder was there already or cannot be made.
ScopedKernelHandle createHeldFolder(const wchar_t* path, FolderAccess access);
