// The uninstaller's command lines: the one a user or a deployment tool
// gives the first start, and the one the first start gives its relocated
// copy.
#pragma once

#include "platform_types.h"

#include "common/text.h"

#include <cstdint>

// The argument text of a command line: everything after the program name
// and the blanks that follow it. The program name is either a quoted text
// (up to the next double quote, which is dropped with it) or everything up
// to the first character at or below the blank, as the Windows start-up
// code splits it. The rest is not unquoted and not trimmed at its end.
// Returns a pointer into commandLine (to its terminator when there is no
// argument text); a null commandLine gives an empty text.
const WideChar* argumentText(const WideChar* commandLine);

// What an argument text asks for.
//
// Given by a user or a deployment tool (the first start):
//   (nothing)               the first start, which asks before it removes
//   /S                      silent: no question, no window, no message box;
//                           the first start waits for the removal and exits
//                           with its result
//   /LOG=<file>             appends a log of the run to <file> (with or
//                           without /S)
// Words are separated by blanks and matched without regard to letter case;
// a double quote groups blanks into a word and is dropped ("/LOG=C:\My
// Logs\u.log" or /LOG="C:\My Logs\u.log"). A text that does not begin with
// "/" and a letter keeps its old meaning: the relocated start for that
// install folder, taken whole (no path on Windows begins so: a folder
// cannot be named "/S").
//
// Given by the first start to its copy, when it has switches to pass on:
//   /RELOCATED [/S /REPORT=<pipe>,<process>] [/LOG="<file>"] /FOLDER=<folder>
// in this order, case as written, the handle values in hexadecimal, the log
// file quoted (no path holds a double quote) and the install folder running
// to the end of the line as it stands, blanks included. Without switches the
// copy gets the folder alone, as it always has.
struct UninstallRequest {
  enum class Start { kFirst, kRelocated, kBadArguments };
  Start start = Start::kFirst;
  bool silent = false;
  // The /LOG= file as given; empty for none. A longer one than a path can
  // be is a bad argument.
  WideText logFile;
  // The relocated start: the install folder, pointing into the argument
  // text (its terminator ends it); null at the first start.
  const WideChar* installFolder = nullptr;
  // The relocated silent start: the inherited handle values of the pipe to
  // write the result to and of the first start's process, to wait for.
  std::uint32_t reportPipe = 0;
  std::uint32_t firstStart = 0;
};

// Reads an argument text (see argumentText). A malformed or unknown switch,
// an unclosed quote, an empty or over-long /LOG= file or a second /LOG=
// make kBadArguments; silent is then set when /S was among the words, so
// that not even that failure shows a box.
UninstallRequest parseArguments(const WideChar* arguments);

// The relocated copy's command line: at most 1,023 UTF-16 units, room for
// the copy's path, the log file and the install folder each at the
// platform's path limit.
using RelocatedCommandLine = FixedText<WideChar, 1024>;

// What the first start passes on to its copy.
struct RelocatedSwitches {
  bool silent = false;
  const WideChar* logFile = nullptr;  // null or empty: none
  std::uint32_t reportPipe = 0;       // with silent
  std::uint32_t firstStart = 0;       // with silent
};

// Builds the copy's command line: a double quote, the copy's path, a double
// quote, one blank and then, without switches, the install folder unquoted,
// so that argumentText gives the folder back whole; with switches the
// /RELOCATED form above, which parseArguments reads back. False, and an
// empty line, when the result would not fit: a cut folder would name
// another folder.
bool buildRelocatedCommandLine(RelocatedCommandLine& out, const WideChar* copyPath,
                               const WideChar* installFolder,
                               const RelocatedSwitches& switches = RelocatedSwitches());
