// Win32 only: UTF-8 <-> UTF-16 through the code page 65001 converters.
#include "common/platform/win32/windows_api.h"
#include "common/text.h"

namespace {
// With -1 the converters run up to the source's terminator and count it in their result.
int sourceLength(std::size_t n) { return n == kWholeText ? -1 : static_cast<int>(n); }
}  // namespace

// Returns the length without the terminator, or -1 on failure. Unless capacity is 0, out ends up
// terminated. Empty input is answered early because the converter reports 0 for errors.
int utf8ToWide(const char* utf8, std::size_t n, WideChar* out, std::size_t capacity) {
  if (capacity == 0) return -1;
  out[0] = 0;
  if (utf8 == nullptr) return -1;
  if (n == 0 || (n == kWholeText && utf8[0] == 0)) return 0;
  // A whole-text conversion writes its terminator too; a counted one does not.
  const int room = static_cast<int>(n == kWholeText ? capacity : capacity - 1);
  // With no flags set, malformed UTF-8 becomes replacement characters instead of failing.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, sourceLength(n), out, room);
  if (units <= 0) {
    out[0] = 0;
    return -1;
  }
  // For "abc" a whole-text call returns 4 units and a counted one 3; both give length 3.
  const int length = (n == kWholeText) ? units - 1 : units;
  out[length] = 0;
  return length;
}

int wideToUtf8(const WideChar* wide, std::size_t n, char* out, std::size_t capacity) {
  if (capacity == 0) return -1;
  out[0] = 0;
  if (wide == nullptr) return -1;
  if (n == 0 || (n == kWholeText && wide[0] == 0)) return 0;
  // Room is counted in bytes, and one UTF-16 unit can need three.
  const int room = static_cast<int>(n == kWholeText ? capacity : capacity - 1);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide, sourceLength(n), out, room, nullptr, nullptr);
  if (bytes <= 0) {
    out[0] = 0;
    return -1;
  }
  const int length = (n == kWholeText) ? bytes - 1 : bytes;
  out[length] = 0;
  return length;
}
