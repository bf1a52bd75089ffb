// Fixed-capacity texts and the conversions between UTF-8 (the programs'
// own text) and UTF-16 (the Windows API's).
#pragma once

#include "platform_types.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>

// Length of a terminated text of any code unit type.
template <typename Char>
std::size_t textLength(const Char* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A text of at most Capacity - 1 code units and a terminator, with its
// length. There is no implicit construction from a raw pointer: every
// conversion site decides what "does not fit" means (assign leaves the text
// empty and returns false).
template <typename Char, std::size_t Capacity>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;  // terminator included
  static constexpr std::size_t kMaxLength = Capacity - 1;

  FixedText() { data_[0] = 0; }

  // Copies n units; false (and empty) when they do not fit.
  bool assign(const Char* text, std::size_t n) {
    if (text == nullptr || n > kMaxLength) {
      clear();
      return text == nullptr && n == 0;
    }
    std::memcpy(data_, text, n * sizeof(Char));
    setLength(n);
    return true;
  }
  bool assign(const Char* text) { return text ? assign(text, textLength(text)) : (clear(), true); }

  // Appends n units; false (and unchanged) when they do not fit.
  bool append(const Char* text, std::size_t n) {
    if (n > kMaxLength - length_) return false;
    std::memcpy(data_ + length_, text, n * sizeof(Char));
    setLength(length_ + n);
    return true;
  }
  bool append(const Char* text) { return append(text, textLength(text)); }
  bool append(Char c) { return append(&c, 1); }

  void clear() { setLength(0); }
  // For writers that fill data() directly: n units, terminator added.
  void setLength(std::size_t n) {
    length_ = n;
    data_[n] = 0;
  }
  // Lowers the length to the first terminator that a writer left in data().
  void syncLength() { setLength(textLength(data_)); }

  const Char* c_str() const { return data_; }
  Char* data() { return data_; }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  Char operator[](std::size_t i) const { return data_[i]; }

  // Replaces every unit `from` by `to` (the separator rewrites).
  void replaceAll(Char from, Char to) {
    for (std::size_t i = 0; i < length_; ++i)
      if (data_[i] == from) data_[i] = to;
  }

 private:
  Char data_[Capacity];
  std::size_t length_ = 0;
};

// 259 UTF-16 units and a terminator: the platform's path limit.
using WideText = FixedText<WideChar, 260>;
// 1,039 bytes of UTF-8 and a terminator: any WideText in UTF-8.
using Utf8Text = FixedText<char, 1040>;
// At most 260 bytes and a terminator: manifest lines and short paths.
using ShortText = FixedText<char, 261>;

// An owned UTF-8 string copied from a terminated source; handed on by
// swapping, never shared.
class TextCopy {
 public:
  TextCopy() = default;
  explicit TextCopy(const char* text) { assign(text); }
  void assign(const char* text);
  void swap(TextCopy& other) noexcept {
    bytes_.swap(other.bytes_);
    std::swap(length_, other.length_);
  }
  const char* c_str() const { return bytes_ ? bytes_.get() : ""; }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t length_ = 0;
};

// Conversions at the platform boundary. Both convert n units (or the whole
// terminated text when n is npos) into out, terminator included in
// capacity, and return the length written, or -1 when the source is missing,
// is invalid for the platform's converter, or the result does not fit (out
// is then empty). Invalid UTF-8 becomes U+FFFD, as the Windows converter
// does with its default flags.
constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);
int utf8ToWide(const char* utf8, std::size_t n, WideChar* out, std::size_t capacity);
int wideToUtf8(const WideChar* wide, std::size_t n, char* out, std::size_t capacity);

// UTF-8 into a wide text of N units; empty when it does not fit.
template <std::size_t N = WideText::kCapacity>
FixedText<WideChar, N> toWide(const char* utf8) {
  FixedText<WideChar, N> out;
  const int n = utf8ToWide(utf8, kWholeText, out.data(), N);
  out.setLength(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

// UTF-16 into a UTF-8 text of N bytes; empty when it does not fit.
template <std::size_t N = Utf8Text::kCapacity>
FixedText<char, N> toUtf8(const WideChar* wide) {
  FixedText<char, N> out;
  const int n = wideToUtf8(wide, kWholeText, out.data(), N);
  out.setLength(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

// printf-style formatting into a buffer of `capacity` bytes: output that
// does not fit is cut to capacity - 1 bytes (a cut may split a UTF-8
// sequence) and always terminated. Returns the length kept.
std::size_t formatBytes(char* out, std::size_t capacity, const char* format, va_list args);

// The platform's vsnprintf (common/platform/*/format_into.cpp): formats
// into capacity bytes, possibly leaving a cut result unterminated.
void formatInto(char* out, std::size_t capacity, const char* format, va_list args);

// Formats are checked against the dialect of the platform's formatter
// (ZET_PRINTF_DIALECT, platform_types.h).
#if defined(__GNUC__)
#define ZET_PRINTF(f, a) __attribute__((format(ZET_PRINTF_DIALECT, f, a)))
#else
#define ZET_PRINTF(f, a)
#endif

// A UTF-8 format formatted into N bytes (cut to N - 1), then converted into
// a wide text of N units; empty when the conversion fails.
template <std::size_t N>
FixedText<WideChar, N> formatWide(const char* format, ...) ZET_PRINTF(1, 2);
template <std::size_t N>
FixedText<WideChar, N> formatWide(const char* format, ...) {
  char bytes[N];
  va_list args;
  va_start(args, format);
  const std::size_t n = formatBytes(bytes, N, format, args);
  va_end(args);
  FixedText<WideChar, N> out;
  const int w = utf8ToWide(bytes, n, out.data(), N);
  out.setLength(w < 0 ? 0 : static_cast<std::size_t>(w));
  return out;
}

// A narrow format into a ShortText, cut to 260 bytes.
ShortText formatShort(const char* format, ...) ZET_PRINTF(1, 2);

// A setting's absent text (null) as the empty text.
inline const char* orEmpty(const char* text) { return text ? text : ""; }

// out = the parts one after the other; false, and an empty result, when
// they do not fit: nothing is cut.
template <std::size_t N>
bool concatenate(FixedText<char, N>& out, std::initializer_list<const char*> parts) {
  out.clear();
  for (const char* part : parts) {
    if (!out.append(orEmpty(part))) {
      out.clear();
      return false;
    }
  }
  return true;
}

// The three ways of joining a folder and a name. The first two refuse, as
// concatenate does, rather than cut.
// "%s/%s": everything in uninstall.info, the unpacker's and walker's paths.
template <std::size_t N>
bool joinSlash(FixedText<char, N>& out, const char* folder, const char* name) {
  return concatenate(out, {folder, "/", name});
}
// "%s\\%s": registry texts, shortcut target, the running check, the launch.
template <std::size_t N>
bool joinBackslash(FixedText<char, N>& out, const char* folder, const char* name) {
  return concatenate(out, {folder, "\\", name});
}
// The platform's path combining (backslash, "." and ".." resolved, fails
// past 259 units) is Win32's: common/platform/win32/combine_path.h.
