// Win32 only (C run-time): console detection through _isatty.
#include "pack/zetpack/terminal.h"

#include <io.h>

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }
