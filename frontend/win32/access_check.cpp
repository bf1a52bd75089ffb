// Win32 only: the read-and-write access check on a folder (advapi32).
#include "frontend/win32/access_check.h"

#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"

#include <memory>

// Asks Windows to rule on an access without opening anything in the folder. The folder's security
// descriptor is read, the process token is turned into an impersonation token, and AccessCheck
// weighs one against the other. The answer therefore covers permissions only, not a sharing
// conflict or a write-protected disk.
bool hasReadWriteAccess(const wchar_t* path) {
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  // This call passes no buffer and is expected to fail, leaving the size in needed; any other
  // outcome gives no usable size.
  if (GetFileSecurityW(path, parts, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return false;
  std::unique_ptr<unsigned char[]> descriptor(new unsigned char[needed]());
  if (!GetFileSecurityW(path, parts, descriptor.get(), needed, &needed)) return false;

  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE | STANDARD_RIGHTS_READ,
                        &rawToken))
    return false;
  ScopedKernelHandle token(rawToken);
  HANDLE rawImpersonation = nullptr;
  // AccessCheck accepts only an impersonation token, and a process token is a primary one.
  if (!DuplicateToken(token.get(), SecurityImpersonation, &rawImpersonation)) return false;
  ScopedKernelHandle impersonation(rawImpersonation);

  GENERIC_MAPPING mapping{};
  mapping.GenericRead = FILE_GENERIC_READ;        // 0x00120089
  mapping.GenericWrite = FILE_GENERIC_WRITE;      // 0x00120116
  mapping.GenericExecute = FILE_GENERIC_EXECUTE;  // 0x001200A0
  mapping.GenericAll = FILE_ALL_ACCESS;           // 0x001F01FF
  DWORD desired = GENERIC_READ | GENERIC_WRITE;
  // AccessCheck refuses generic bits, so they become file rights first: 0x00120089 | 0x00120116 =
  // 0x0012019F.
  MapGenericMask(&desired, &mapping);

  PRIVILEGE_SET privileges{};
  DWORD privilegesLength = sizeof privileges;  // 20 bytes
  DWORD granted = 0;
  BOOL accessGranted = FALSE;
  // The return value says the check ran; accessGranted holds its verdict.
  return AccessCheck(descriptor.get(), impersonation.get(), desired, &mapping, &privileges,
                     &privilegesLength, &granted, &accessGranted) &&
         accessGranted;
}
