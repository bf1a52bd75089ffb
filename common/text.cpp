/*
 * Copies terminated text into an owned buffer and formats into fixed ones; formatShort writes
 * through data(), so it must store the length formatBytes returns.
 */
#include "common/text.h"

void TextCopy::assign(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  std::unique_ptr<char[]> bytes(new char[n + 1]);
  if (n) std::memcpy(bytes.get(), text, n);
  bytes[n] = 0;
  // The old bytes are freed only after the copy, so text may point into this object's own buffer.
  bytes_.swap(bytes);
  length_ = n;
}

std::size_t formatBytes(char* out, std::size_t capacity, const char* format, va_list args) {
  if (capacity == 0) return 0;
  // Some C runtimes leave a truncated result unterminated: terminate here.
  formatInto(out, capacity, format, args);
  out[capacity - 1] = 0;
  return std::strlen(out);
}

ShortText formatShort(const char* format, ...) {
  ShortText out;
  va_list args;
  va_start(args, format);
  const std::size_t n = formatBytes(out.data(), ShortText::kCapacity, format, args);
  va_end(args);
  out.setLength(n);
  return out;
}
