// Win32 only: access tokens and security descriptors (advapi32), folder
// creation (ntdll, which every process has loaded).
#include "installer/win32/temporary_folder.h"

#include <sddl.h>
#include <winternl.h>

const wchar_t kAdministratorsOnlySddl[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

// The two questions are asked independently, and a query that fails leaves its field as
// TokenRights initialises it.
TokenRights processTokenRights() {
  TokenRights rights;
  HANDLE opened = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
    ScopedKernelHandle token(opened);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) {
      rights.elevated = elevation.TokenIsElevated != 0;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // The group is built from its well-known identifiers because its display name differs between
  // Windows languages.
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                               0, 0, 0, 0, &administrators)) {
    BOOL member = FALSE;
    // With no token: the thread's effective token, where a filtered
    // (unelevated) administrator has the group for denial only.
    if (CheckTokenMembership(nullptr, administrators, &member))
      rights.administratorsEnabled = member != FALSE;
    FreeSid(administrators);
  }
  return rights;
}

ScopedKernelHandle createHeldFolder(const wchar_t* path, FolderAccess access) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // When the restricted descriptor cannot be formed, no folder is made at all, rather than one
  // with the inherited access.
  if (access == FolderAccess::AdministratorsOnly &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kAdministratorsOnlySddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    return ScopedKernelHandle();
  }
  UNICODE_STRING name{};
  HANDLE folder = nullptr;
  if (RtlDosPathNameToNtPathName_U(path, &name, nullptr, nullptr)) {
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &name, OBJ_CASE_INSENSITIVE, nullptr, descriptor);
    IO_STATUS_BLOCK status{};
    // SYNCHRONIZE is required by the synchronous I/O option; without it the call is refused.
    const NTSTATUS result =
        NtCreateFile(&folder, FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE, &object, &status,
                     nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     FILE_CREATE, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    // Negative status values are warnings and errors; the handle is then set to null rather than
    // relied on.
    if (result < 0) folder = nullptr;
    RtlFreeUnicodeString(&name);
  }
  // The object attributes only point at the descriptor, so it can be freed only once the folder
  // has been created.
  if (descriptor != nullptr) LocalFree(descriptor);
  return ScopedKernelHandle(folder);
}
