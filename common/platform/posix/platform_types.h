// POSIX only: the platform's basic types as the portable headers see them.
#pragma once

// Linux has no wide file API; UTF-16 texts exist only to keep the limits of
// the Windows programs (259 units for a path) measurable in the same units.
using WideChar = char16_t;
// An open file as the platform names it (a file descriptor).
using NativeFile = int;
// A started thread as the platform names it (a pthread_t).
using NativeThread = unsigned long;

// The C library's vsnprintf formats the texts.
#define ZET_PRINTF_DIALECT printf
