// POSIX only: the C library's vsnprintf.
#include "common/text.h"

#include <cstdio>

void formatInto(char* out, std::size_t capacity, const char* format, va_list args) {
  std::vsnprintf(out, capacity, format, args);
}
