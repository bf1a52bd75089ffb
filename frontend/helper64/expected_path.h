// The 64-bit process check's command line: its own path (quoted when it
// holds a space), one space, then the expected path of the product's main
// program, unquoted and possibly with spaces.
#pragma once

// Everything after the program's own path and the one space that follows
// it; the empty text when nothing follows.
template <typename Char>
const Char* expectedPathFromCommandLine(const Char* commandLine) {
  const Char* p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  if (*p == ' ' || *p == '\t') ++p;
  return p;
}
