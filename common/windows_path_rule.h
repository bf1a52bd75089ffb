// How Windows reads a name or a relative path it is given, reduced to what
// decides whether the text stays where it is joined: it takes "\" and "/"
// alike, reads "X:" as a drive and "name:stream" as a data stream, starts
// at the drive's root after a leading separator, and drops the trailing
// dots and spaces of every component, so that "..", ". ." and "... " all
// climb to the parent and "." and "x." name something else than they say.
//
// One rule for every reader of names that come from outside: the pack
// reader (entry names), the uninstaller's manifest filter (relative paths,
// the product's folder and key names, the desktop folder), setup.exe (its
// carried files) and the installer's check of an earlier registration's
// install folder.
// Header only, plain loops over UTF-8 bytes or UTF-16 units, without
// library calls, so that setup.exe, which links no C run-time library, can
// use it too.
#pragma once

#include <cstddef>
#include <type_traits>

namespace WindowsPathRule {

template <typename Char>
constexpr bool isSeparator(Char c) {
  return c == Char('/') || c == Char('\\');
}

// Control characters (below 0x20 and DEL), which no file name may hold.
template <typename Char>
constexpr bool isControl(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c) < 0x20 || c == Char(0x7F);
}

// An ASCII letter in lower case; every other character as it is.
template <typename Char>
constexpr Char asciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// The n characters at a and the n at b name the same folder as far as a
// comparison of the texts can tell: separators alike, ASCII letters without
// case, every other character exactly (other letters' case is the file
// system's own table, which this does not apply).
template <typename Char>
constexpr bool sameFolderText(const Char* a, const Char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (isSeparator(a[i]) && isSeparator(b[i])) continue;
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// The n characters from text are made of dots and spaces only (and are not
// none): once Windows drops the trailing ones such a component is the
// folder itself ("", ".") or its parent ("..").
template <typename Char>
constexpr bool onlyDotsAndSpaces(const Char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] != Char('.') && text[i] != Char(' ')) return false;
  }
  return n > 0;
}

// A path relative to a folder that, joined to it, names something inside
// it or the folder itself: no leading "/" or "\" (the drive's root, or a
// server's share), no ":" anywhere (a drive or a data stream), and no
// component made of dots and spaces only, "." included ("..", ". .",
// "..." climb; a text with "." is never one the system writes). Empty
// components ("a//b") and trailing dots or spaces of other components stay
// inside. Empty is the folder itself. False for null.
template <typename Char>
constexpr bool staysInside(const Char* path) {
  if (path == nullptr || isSeparator(path[0])) return false;
  const Char* component = path;
  for (const Char* p = path;; ++p) {
    if (*p == Char(':')) return false;
    if (*p == Char(0) || isSeparator(*p)) {
      if (onlyDotsAndSpaces(component, static_cast<std::size_t>(p - component))) return false;
      if (*p == Char(0)) return true;
      component = p + 1;
    }
  }
}

// One file or folder name directly inside a folder, taken by Windows as it
// is written: not empty, no "/", "\" or ":", no control character, not made
// of dots and spaces only, and no trailing dot or space (Windows would drop
// it, so the name would be another one). False for null.
template <typename Char>
constexpr bool isSingleName(const Char* name) {
  if (name == nullptr || name[0] == Char(0)) return false;
  std::size_t n = 0;
  for (; name[n] != Char(0); ++n) {
    const Char c = name[n];
    if (isSeparator(c) || c == Char(':') || isControl(c)) return false;
  }
  return name[n - 1] != Char('.') && name[n - 1] != Char(' ');
}

}  // namespace WindowsPathRule
