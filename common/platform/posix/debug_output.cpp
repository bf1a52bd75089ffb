// POSIX only: the default log sink writes to standard error.
#include "common/log.h"

#include <cstdio>

void Log::debugOutputSink(const char* text) { std::fputs(text, stderr); }
