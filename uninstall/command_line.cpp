/*
 * Turns a raw command line into an UninstallRequest and builds the line that starts the relocated
 * copy. argumentText steps over the program name, then parseArguments chooses by the first
 * characters between the marker form, the user's switches and a bare folder.
 * buildRelocatedCommandLine writes the marker form or the bare folder, so its spelling and order
 * must stay in step with parseRelocated. The functions keep no state between calls, but a
 * request's installFolder points into the argument text, which must outlive it.
 */
#include "uninstall/command_line.h"

namespace {

// The terminator does not count as blank, so skipBlanks stops at the end of the text.
bool isBlank(WideChar c) { return c != 0 && c <= u' '; }
bool isAsciiLetter(WideChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
WideChar upper(WideChar c) { return c >= u'a' && c <= u'z' ? static_cast<WideChar>(c - 32) : c; }

const WideChar* skipBlanks(const WideChar* p) {
  while (isBlank(*p)) ++p;
  return p;
}

// Whether text begins with prefix (ASCII); with ignoreCase, letters match
// in either case. Returns the text after the prefix, or null.
const WideChar* after(const WideChar* text, const char* prefix, bool ignoreCase) {
  for (; *prefix != 0; ++text, ++prefix) {
    const WideChar want = static_cast<WideChar>(*prefix);
    // A text shorter than the prefix fails here on its terminator, so nothing beyond it is read.
    if (ignoreCase ? upper(*text) != upper(want) : *text != want) return nullptr;
  }
  return text;
}

// A word of the user's command line: /LOG= and a path at the limit fit.
using Word = FixedText<WideChar, 300>;

enum class WordRead { kEnd, kWord, kBad };

// Reads the word at p (blanks before it skipped) into word, without its
// double quotes, and moves p past it. kBad for an unclosed quote or a word
// too long for any switch.
WordRead nextWord(const WideChar*& p, Word& word) {
  word.clear();
  p = skipBlanks(p);
  // Only the end of the text gives kEnd; a lone pair of quotes gives an empty word, which
  // parseUserSwitches refuses.
  if (*p == 0) return WordRead::kEnd;
  bool quoted = false;
  bool fits = true;
  for (; *p != 0 && (quoted || !isBlank(*p)); ++p) {
    if (*p == u'"') {
      // Quotes may open and close inside a word: /LOG="C:\a b"c.log becomes /LOG=C:\a bc.log.
      quoted = !quoted;
    } else if (fits && !word.append(*p)) {
      // The scan goes on to the end of the word, so that the next call starts at a new word and
      // not in the middle of this one.
      fits = false;
    }
  }
  return quoted || !fits ? WordRead::kBad : WordRead::kWord;
}

// One to eight hexadecimal digits, up to the given end character.
bool readHex(const WideChar*& p, WideChar end, std::uint32_t& value) {
  value = 0;
  int digits = 0;
  // If the end character is missing, the terminator is refused as a non-digit. Capitals are
  // refused too; appendHex writes lower case.
  for (; *p != end; ++p, ++digits) {
    const WideChar c = *p;
    std::uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = static_cast<std::uint32_t>(c - u'0');
    } else if (c >= u'a' && c <= u'f') {
      digit = static_cast<std::uint32_t>(c - u'a' + 10);
    } else {
      return false;
    }
    // A ninth digit would shift the highest four bits out of value.
    if (digits == 8) return false;
    value = value << 4 | digit;
  }
  // Steps over the end character, so a second call can start right after the comma.
  ++p;
  return digits > 0;
}

// The first start's switches.
UninstallRequest parseUserSwitches(const WideChar* p) {
  UninstallRequest request;
  bool bad = false;
  Word word;
  for (;;) {
    const WordRead read = nextWord(p, word);
    if (read == WordRead::kEnd) break;
    if (read == WordRead::kBad) {
      // Reading continues after a bad word, because a later /S must still set silent.
      bad = true;
      continue;
    }
    const WideChar* value = nullptr;
    // The length check keeps /SILENT, which also begins with /S, from passing as /S.
    if (after(word.c_str(), "/S", true) != nullptr && word.length() == 2) {
      request.silent = true;
    } else if ((value = after(word.c_str(), "/LOG=", true)) != nullptr) {
      // A non-empty logFile marks an earlier /LOG=. A path of 260 units still fits in Word, so it
      // is assign that refuses it.
      if (*value == 0 || !request.logFile.empty() || !request.logFile.assign(value)) bad = true;
    } else {
      bad = true;
    }
  }
  if (bad) {
    request.start = UninstallRequest::Start::kBadArguments;
    request.logFile.clear();
  }
  return request;
}

// The copy's switches, after "/RELOCATED". Anything amiss makes
// kBadArguments with nothing else set but silent.
UninstallRequest parseRelocated(const WideChar* p) {
  UninstallRequest request;
  // Failures return this separate request, so values already read into the other one do not reach
  // the caller.
  UninstallRequest bad;
  bad.start = UninstallRequest::Start::kBadArguments;
  const WideChar* q = nullptr;
  p = skipBlanks(p);
  if ((q = after(p, "/S ", false)) != nullptr) {
    request.silent = bad.silent = true;
    p = skipBlanks(q);
    // A null p ends the condition before readHex could use it. For "1a4,8 " the first call stops
    // after the comma and the second after the blank.
    if ((p = after(p, "/REPORT=", false)) == nullptr || !readHex(p, u',', request.reportPipe) ||
        !readHex(p, u' ', request.firstStart)) {
      return bad;
    }
    p = skipBlanks(p);
  }
  if ((q = after(p, "/LOG=\"", false)) != nullptr) {
    const WideChar* end = q;
    while (*end != 0 && *end != u'"') ++end;
    // end[1] is read only once *end is known to be the quote; at the terminator it would lie past
    // the text.
    if (*end != u'"' || end == q || !isBlank(end[1]) ||
        !request.logFile.assign(q, static_cast<std::size_t>(end - q))) {
      return bad;
    }
    p = skipBlanks(end + 1);
  }
  // The folder is not searched for switches: in /FOLDER=C:\a /S b the /S belongs to the folder.
  if ((q = after(p, "/FOLDER=", false)) == nullptr || *q == 0) return bad;
  request.start = UninstallRequest::Start::kRelocated;
  request.installFolder = q;
  return request;
}

bool appendAscii(RelocatedCommandLine& out, const char* text) {
  for (; *text != 0; ++text) {
    if (!out.append(static_cast<WideChar>(*text))) return false;
  }
  return true;
}

bool appendHex(RelocatedCommandLine& out, std::uint32_t value) {
  char digits[9];
  int n = 0;
  do {
    // Digits come out lowest first, 0x2f0 as 0, f, 2, and are written backwards below. Zero still
    // gives one digit, which readHex requires.
    digits[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n > 0) {
    if (!out.append(static_cast<WideChar>(digits[--n]))) return false;
  }
  return true;
}

bool holdsQuote(const WideChar* text) {
  for (; *text != 0; ++text) {
    if (*text == u'"') return true;
  }
  return false;
}

}  // namespace

const WideChar* argumentText(const WideChar* commandLine) {
  // Static, so the returned pointer stays valid after the call.
  static const WideChar kEmpty[1] = {0};
  if (commandLine == nullptr) return kEmpty;
  const WideChar* p = commandLine;
  if (*p == u'"') {
    ++p;
    while (*p != 0 && *p != u'"') ++p;
    if (*p == u'"') ++p;
  } else {
    while (*p > u' ') ++p;
  }
  while (*p != 0 && *p <= u' ') ++p;
  return p;
}

UninstallRequest parseArguments(const WideChar* arguments) {
  UninstallRequest request;
  if (arguments == nullptr || *arguments == 0) return request;
  const WideChar* rest = after(arguments, "/RELOCATED", false);
  // Must come before the letter test, which the marker would pass as well. /RELOCATEDX falls
  // through to the user's switches and is refused there.
  if (rest != nullptr && (*rest == 0 || isBlank(*rest))) return parseRelocated(rest);
  if (arguments[0] == u'/' && isAsciiLetter(arguments[1])) return parseUserSwitches(arguments);
  request.start = UninstallRequest::Start::kRelocated;
  request.installFolder = arguments;
  return request;
}

bool buildRelocatedCommandLine(RelocatedCommandLine& out, const WideChar* copyPath,
                               const WideChar* installFolder, const RelocatedSwitches& switches) {
  out.clear();
  const bool withLog = switches.logFile != nullptr && *switches.logFile != 0;
  bool fits = *installFolder != 0 && out.append(WideChar('"')) && out.append(copyPath) &&
              out.append(WideChar('"')) && out.append(WideChar(' '));
  if (fits && (switches.silent || withLog)) {
    fits = appendAscii(out, "/RELOCATED ");
    if (fits && switches.silent) {
      fits = appendAscii(out, "/S /REPORT=") && appendHex(out, switches.reportPipe) &&
             appendAscii(out, ",") && appendHex(out, switches.firstStart) && appendAscii(out, " ");
    }
    if (fits && withLog) {
      // A quote inside the path would end the field early when parseRelocated reads it back.
      fits = !holdsQuote(switches.logFile) && appendAscii(out, "/LOG=\"") &&
             out.append(switches.logFile) && appendAscii(out, "\" ");
    }
    fits = fits && appendAscii(out, "/FOLDER=");
  }
  if (fits && out.append(installFolder)) return true;
  out.clear();
  return false;
}
