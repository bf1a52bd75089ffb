// Win32 only: the platform's basic types as the portable headers see them.
#pragma once

// UTF-16 code unit of the wide Win32 API.
using WideChar = wchar_t;
// An open file as the platform names it (a HANDLE).
using NativeFile = void*;
// A started thread as the platform names it (a HANDLE).
using NativeThread = void*;

// The texts are formatted by the C runtime's own vsnprintf (msvcrt), whose
// conversions are the ms_printf dialect: no %zu, %lld, %hh or %a.
#define ZET_PRINTF_DIALECT ms_printf
