// POSIX only: UTF-8 <-> UTF-16 by hand, with the Windows converter's default
// behaviour (an invalid sequence becomes U+FFFD, an unpaired surrogate too).
#include "common/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from s[i..n); advances i past what it consumed.
char32_t decodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i) {
  // At least one byte is consumed on every path, which is what makes the caller's loop end.
  const unsigned char b = s[i++];
  if (b < 0x80) return b;
  int extra;
  char32_t cp;
  char32_t minimum;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
    minimum = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
    minimum = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
    minimum = 0x10000;
  } else return kReplacement;
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed but starts the next code point: C3 41 gives
    // U+FFFD and then "A".
    if (i >= n || (s[i] & 0xC0) != 0x80) return kReplacement;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (s[i++] & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 would decode to 0, which is below 0x80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

}  // namespace

// Returns the units written without the closing zero, or -1 for null input or too little room.
// With an explicit n, zeros inside the text are converted like other characters.
int utf8ToWide(const char* utf8, std::size_t n, WideChar* out, std::size_t capacity) {
  if (capacity == 0) return -1;
  out[0] = 0;
  if (utf8 == nullptr) return -1;
  if (n == kWholeText) n = textLength(utf8);
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t length = 0;
  for (std::size_t i = 0; i < n;) {
    const char32_t cp = decodeUtf8(s, n, i);
    const std::size_t units = cp >= 0x10000 ? 2 : 1;
    // One unit stays reserved for the closing zero, so a capacity of 260 holds 259 units. Testing
    // the whole code point at once keeps a surrogate pair from being split.
    if (length + units > capacity - 1) {
      out[0] = 0;
      return -1;
    }
    if (units == 2) {
      // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
      out[length++] = static_cast<WideChar>(0xD800 + ((cp - 0x10000) >> 10));
      out[length++] = static_cast<WideChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out[length++] = static_cast<WideChar>(cp);
    }
  }
  out[length] = 0;
  return static_cast<int>(length);
}

int wideToUtf8(const WideChar* wide, std::size_t n, char* out, std::size_t capacity) {
  if (capacity == 0) return -1;
  out[0] = 0;
  if (wide == nullptr) return -1;
  if (n == kWholeText) n = textLength(wide);
  std::size_t length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = wide[i];
    // Both halves must lie within n; a high half at the very end counts as unpaired.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      // The increment also consumes the low half, so the loop does not meet it again as an
      // unpaired one.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    unsigned char bytes[4];
    std::size_t count;
    if (cp < 0x80) {
      bytes[0] = static_cast<unsigned char>(cp);
      count = 1;
    } else if (cp < 0x800) {
      bytes[0] = 0xC0 | (cp >> 6);
      bytes[1] = 0x80 | (cp & 0x3F);
      count = 2;
    } else if (cp < 0x10000) {
      bytes[0] = 0xE0 | (cp >> 12);
      bytes[1] = 0x80 | ((cp >> 6) & 0x3F);
      bytes[2] = 0x80 | (cp & 0x3F);
      count = 3;
    } else {
      bytes[0] = 0xF0 | (cp >> 18);
      bytes[1] = 0x80 | ((cp >> 12) & 0x3F);
      bytes[2] = 0x80 | ((cp >> 6) & 0x3F);
      bytes[3] = 0x80 | (cp & 0x3F);
      count = 4;
    }
    // As in utf8ToWide, a result that does not fit is emptied, never cut.
    if (length + count > capacity - 1) {
      out[0] = 0;
      return -1;
    }
    std::memcpy(out + length, bytes, count);
    length += count;
  }
  out[length] = 0;
  return static_cast<int>(length);
}
