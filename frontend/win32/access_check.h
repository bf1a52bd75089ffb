// Win32 only: whether the current user may read and write a folder
// (advapi32 security and access checks).
#pragma once

// True only when the process token is granted both read and write access
// by the folder's security descriptor; any failure answers false.
bool hasReadWriteAccess(const wchar_t* path);
