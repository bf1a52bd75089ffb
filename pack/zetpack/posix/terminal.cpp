// POSIX only: terminal detection through isatty.
#include "pack/zetpack/terminal.h"

#include <unistd.h>

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }
