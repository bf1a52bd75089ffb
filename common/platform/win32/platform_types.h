// Win32 only: the platform's basic types as the portable headers see them.
#pragma once

// UTF-16 code unit of the wide Win32 API.
using WideChar = wchar_t;
// An open file as the platform names it (a HANDLE).
using NativeFile = void*;
