// Win32 only: whether this 32-bit process runs on 64-bit Windows (kernel32).
#pragma once

// True when IsWow64Process exists and reports so for the current process.
// The function is looked up in kernel32.dll once, on first use; without it
// (older systems) the answer is false.
bool isWow64();
