// The command line of setup.exe and frontend.exe, as deployment tools write
// it. setup.exe passes its argument text on unchanged, so both read the same
// words by the same rules, here, once. Header only and without any library:
// setup.exe links no C or C++ run-time library and includes it too.
//
// The words, case-insensitive (ASCII letters), separated by blanks (space,
// tab):
//   /S           silent: no window and no message box
//   /PASSIVE     unattended with the progress window
//   /NODESKTOP   no desktop shortcut
//   /32          the 32-bit build on 64-bit Windows
//   /LOG=<file>  a log file (a full path)
//   /D=<folder>  the install folder (a full path): the last argument, it
//                runs to the end of the text, unquoted, spaces included
//
// Quotes: a Windows path cannot hold a double quote, so quotes only ever
// group. A word may be quoted as a whole ("/LOG=C:\my logs\a.txt") or in its
// value (/LOG="C:\my logs\a.txt"); the quotes are dropped and a backslash is
// always just a backslash. /D= needs no quotes, but a folder enclosed in one
// pair of them is taken without them. Any other quote (an unclosed one, one
// inside a value, text glued to a closing quote) makes the line malformed.
#pragma once

#include <cstddef>

enum class CommandLineError {
  None = 0,
  UnknownArgument,   // a word that is none of the above
  MissingValue,      // /LOG= or /D= with nothing after it
  MisplacedQuote,    // an unclosed quote, or one that does not enclose a word or value
  Repeated,          // the same switch twice
  ModesConflict,     // /S together with /PASSIVE
  NotFullPath,       // /LOG= or /D= not of the form X:\... or \\server\share...
  InvalidCharacter,  // a character Windows does not allow in a path
  NotLast,           // a quoted "/D=..." with more words after it
};

// A part of the parsed text (no copy, no terminator).
template <typename Char>
struct CommandLineSpan {
  const Char* begin = nullptr;
  std::size_t length = 0;
  bool empty() const { return length == 0; }
};

template <typename Char>
struct SetupCommandLine {
  bool given = false;  // the text holds anything but blanks
  bool silent = false;
  bool passive = false;
  bool noDesktop = false;
  bool force32 = false;
  CommandLineSpan<Char> folder;   // /D=, quotes dropped
  CommandLineSpan<Char> logFile;  // /LOG=, quotes dropped
  CommandLineError error = CommandLineError::None;
  CommandLineSpan<Char> badWord;  // the word the error is about

  bool ok() const { return error == CommandLineError::None; }
  // No window of any kind may be shown: a malformed line that asks for /S or
  // /PASSIVE anywhere still counts, so that its refusal shows nothing.
  bool quiet() const { return silent || passive; }
};

namespace command_line_detail {

template <typename Char>
bool isBlank(Char c) {
  return c == ' ' || c == '\t';
}

template <typename Char>
Char upper(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

// True when the span starts with the ASCII word (already upper case).
template <typename Char>
bool startsWith(const Char* text, std::size_t length, const char* word) {
  std::size_t i = 0;
  for (; word[i] != 0; ++i)
    if (i >= length || upper(text[i]) != static_cast<Char>(word[i])) return false;
  return true;
}

// (Written without a length count of word, which the compiler would turn
// into a call of strlen: setup.exe has none.)
template <typename Char>
bool equals(const Char* text, std::size_t length, const char* word) {
  std::size_t i = 0;
  for (; word[i] != 0; ++i)
    if (i >= length || upper(text[i]) != static_cast<Char>(word[i])) return false;
  return i == length;
}

// What a full path must look like: a drive letter, a colon and a separator,
// or two separators and a server name; no character Windows refuses in a
// path (control characters, < > " | ? *, a colon past the drive).
template <typename Char>
CommandLineError checkFullPath(const CommandLineSpan<Char>& path) {
  const Char* p = path.begin;
  const std::size_t n = path.length;
  const auto separator = [](Char c) { return c == '\\' || c == '/'; };
  const bool drive = n >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
                     p[1] == ':' && separator(p[2]);
  const bool share = n >= 3 && separator(p[0]) && separator(p[1]) && !separator(p[2]);
  if (!drive && !share) return CommandLineError::NotFullPath;
  for (std::size_t i = 0; i < n; ++i) {
    const Char c = p[i];
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*' ||
        (c == ':' && i != 1))
      return CommandLineError::InvalidCharacter;
  }
  return CommandLineError::None;
}

}  // namespace command_line_detail

// The argument text of a whole command line: what follows the program name
// (quoted, or up to the first blank) and the blanks after it.
template <typename Char>
const Char* commandLineArguments(const Char* commandLine) {
  using command_line_detail::isBlank;
  const Char* p = commandLine;
  if (p == nullptr) return nullptr;
  if (*p == '"') {
    ++p;
    while (*p != 0 && *p != '"') ++p;
    if (*p == '"') ++p;
  }
  while (*p != 0 && !isBlank(*p)) ++p;
  while (isBlank(*p)) ++p;
  return p;
}

// Parses an argument text (null reads as empty). On the first error the
// result holds it and the word it concerns; the flags seen before it stay
// set, and quiet() looks at every word of the line, also after an error.
template <typename Char>
SetupCommandLine<Char> parseSetupCommandLine(const Char* text) {
  using namespace command_line_detail;
  SetupCommandLine<Char> line;
  if (text == nullptr) return line;
  const auto fail = [&line](CommandLineError error, const Char* begin, const Char* end) {
    if (line.error != CommandLineError::None) return;
    line.error = error;
    line.badWord.begin = begin;
    line.badWord.length = static_cast<std::size_t>(end - begin);
  };
  const Char* p = text;
  while (*p != 0) {
    while (isBlank(*p)) ++p;
    if (*p == 0) break;
    line.given = true;
    const Char* wordBegin = p;
    // /D= first: it takes the rest of the text as it stands.
    if (startsWith(p, 3, "/D=")) {
      const Char* value = p + 3;
      const Char* end = value;
      while (*end != 0) ++end;
      while (end > value && isBlank(end[-1])) --end;
      CommandLineSpan<Char> folder{value, static_cast<std::size_t>(end - value)};
      if (folder.length >= 2 && value[0] == '"' && end[-1] == '"') {
        folder.begin = value + 1;
        folder.length -= 2;
      }
      bool quoted = false;
      for (std::size_t i = 0; i < folder.length; ++i) quoted = quoted || folder.begin[i] == '"';
      if (quoted) {
        fail(CommandLineError::MisplacedQuote, wordBegin, end);
        break;
      }
      if (!line.folder.empty()) fail(CommandLineError::Repeated, wordBegin, end);
      if (folder.empty()) fail(CommandLineError::MissingValue, wordBegin, end);
      line.folder = folder;
      break;
    }
    // One word: quotes group and are dropped; the word's text without them
    // must be contiguous, so a quote may only open at the word's start or
    // right after its '=' and close at its end.
    const bool wholeQuoted = *p == '"';
    if (wholeQuoted) ++p;
    const Char* begin = p;
    const Char* valueQuoteAt = nullptr;
    bool quoteOpen = wholeQuoted;
    bool misplaced = false;
    while (*p != 0 && (quoteOpen || !isBlank(*p))) {
      if (*p == '"') {
        if (quoteOpen) {
          quoteOpen = false;
          if (p[1] != 0 && !isBlank(p[1])) misplaced = true;
        } else if (!wholeQuoted && valueQuoteAt == nullptr && p > begin && p[-1] == '=') {
          valueQuoteAt = p;
          quoteOpen = true;
        } else {
          misplaced = true;
        }
      }
      ++p;
    }
    const Char* wordEnd = p;
    if (quoteOpen) misplaced = true;
    std::size_t length = static_cast<std::size_t>(wordEnd - begin);
    if (!misplaced && (wholeQuoted || valueQuoteAt != nullptr)) length -= 1;  // the closing quote
    if (misplaced) {
      // Not a word at all; the words after it are still read, for quiet().
      fail(CommandLineError::MisplacedQuote, wordBegin, wordEnd);
      continue;
    }
    // The word without its quotes: with a quoted value, the value is moved
    // past the opening quote.
    const Char* name = begin;
    std::size_t nameLength = valueQuoteAt ? static_cast<std::size_t>(valueQuoteAt - begin) : length;
    CommandLineSpan<Char> value;
    if (valueQuoteAt) {
      value.begin = valueQuoteAt + 1;
      value.length = length - nameLength - 1;
    }
    const auto flag = [&](bool& seen) {
      if (seen) fail(CommandLineError::Repeated, wordBegin, wordEnd);
      seen = true;
    };
    if (equals(name, nameLength, "/S")) {
      flag(line.silent);
    } else if (equals(name, nameLength, "/PASSIVE")) {
      flag(line.passive);
    } else if (equals(name, nameLength, "/NODESKTOP")) {
      flag(line.noDesktop);
    } else if (equals(name, nameLength, "/32")) {
      flag(line.force32);
    } else if (startsWith(name, nameLength, "/LOG=")) {
      if (!valueQuoteAt) {
        value.begin = name + 5;
        value.length = nameLength - 5;
      }
      if (!line.logFile.empty()) fail(CommandLineError::Repeated, wordBegin, wordEnd);
      if (value.empty()) fail(CommandLineError::MissingValue, wordBegin, wordEnd);
      line.logFile = value;
    } else if (wholeQuoted && startsWith(name, nameLength, "/D=")) {
      line.folder.begin = name + 3;
      line.folder.length = nameLength - 3;
      if (line.folder.empty()) fail(CommandLineError::MissingValue, wordBegin, wordEnd);
      while (isBlank(*p)) ++p;
      if (*p != 0) fail(CommandLineError::NotLast, wordBegin, wordEnd);
    } else {
      fail(CommandLineError::UnknownArgument, wordBegin, wordEnd);
    }
  }
  if (line.silent && line.passive) fail(CommandLineError::ModesConflict, text, text);
  const CommandLineSpan<Char>* paths[] = {&line.logFile, &line.folder};
  for (const CommandLineSpan<Char>* path : paths) {
    if (path->empty()) continue;
    const CommandLineError error = checkFullPath(*path);
    if (error != CommandLineError::None) fail(error, path->begin, path->begin + path->length);
  }
  return line;
}
