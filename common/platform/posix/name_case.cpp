// POSIX only: letter case with ICU's simple mappings, one code point at a
// time: upper-cased, as Windows compares file names (so "ı" meets "i"),
// then folded, which also joins the few letters that upper-case apart but
// stand for one (the Kelvin sign and "k").
#include "common/platform/name_case.h"

#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

std::string foldedNameCase(const char* utf8) {
  std::string folded;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8);
  const auto length = static_cast<std::int32_t>(std::strlen(utf8));
  folded.reserve(static_cast<std::size_t>(length));
  for (std::int32_t at = 0; at < length;) {
    const std::int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) {
      folded.append(utf8 + start, static_cast<std::size_t>(at - start));
      continue;
    }
    const UChar32 lower = u_foldCase(u_toupper(c), U_FOLD_CASE_DEFAULT);
    std::uint8_t out[U8_MAX_LENGTH];
    std::int32_t n = 0;
    UBool error = false;
    U8_APPEND(out, n, U8_MAX_LENGTH, lower, error);
    if (error) {
      folded.append(utf8 + start, static_cast<std::size_t>(at - start));
    } else {
      folded.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    }
  }
  return folded;
}
