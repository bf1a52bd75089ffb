// Splitting of a Windows command line into the program name and the rest.
#pragma once

#include "platform_types.h"

// The argument text of a command line: everything after the program name
// and the blanks that follow it. The program name is either a quoted text
// (up to the next double quote, which is dropped with it) or everything up
// to the first character at or below the blank, as the Windows start-up
// code splits it. The rest is not unquoted and not trimmed at its end.
// Returns a pointer into commandLine (to its terminator when there is no
// argument text); a null commandLine gives an empty text.
const WideChar* argumentText(const WideChar* commandLine);
