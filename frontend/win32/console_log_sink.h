// Win32 only: the front end's log sink (standard output and the debugger
// output, kernel32).
#pragma once

// Prints the message (UTF-8, converted to at most 1,023 UTF-16 units; empty
// when it does not convert) on standard output and the debugger output.
void consoleLogSink(const char* text);
