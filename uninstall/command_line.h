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

#include "common/text.h"

// The relocated copy's command line: at most 519 UTF-16 units.
using RelocatedCommandLine = FixedText<WideChar, 520>;

// Builds the copy's command line: a double quote, the copy's path, a double
// quote, one blank and the install folder unquoted, so that argumentText
// gives the folder back whole. False, and an empty line, when the result
// would not fit: a cut folder would name another folder.
bool buildRelocatedCommandLine(RelocatedCommandLine& out, const WideChar* copyPath,
                               const WideChar* installFolder);
