// The command line of setup.exe and frontend.exe: one table of argument
// texts as deployment tools write them, and what each one asks for.
#include "frontend/command_line.h"

#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string narrowSpan(const CommandLineSpan<WideChar>& span) {
  FixedText<WideChar, 1024> copy;
  copy.assign(span.begin, span.length);
  return toUtf8(copy.c_str()).c_str();
}

using E = CommandLineError;

struct Case {
  const char* text;
  E error;
  // Flags as letters: s silent, p passive, n no desktop, 3 /32, g given.
  const char* flags;
  const char* folder;
  const char* log;
  const char* badWord;  // only looked at when error is not None
};

const Case kCases[] = {
    // Nothing: the dialog as always.
    {"", E::None, "", "", "", ""},
    {"  \t ", E::None, "", "", "", ""},
    // The words, in any letter case and order.
    {"/S", E::None, "gs", "", "", ""},
    {"/s", E::None, "gs", "", "", ""},
    {"/passive", E::None, "gp", "", "", ""},
    {"/PaSsIvE /NoDesktop /32", E::None, "gpn3", "", "", ""},
    {"/S /D=C:\\Program Files\\Zet Demo", E::None, "gs", "C:\\Program Files\\Zet Demo", "", ""},
    // /D= runs to the end, blanks and switch-like text included; blanks at
    // the very end are not part of a folder name.
    {"/S /D=C:\\My Apps\\a /S b  ", E::None, "gs", "C:\\My Apps\\a /S b", "", ""},
    {"/d=D:/Tools/zet", E::None, "g", "D:/Tools/zet", "", ""},
    {"/D=\\\\server\\share\\Zet", E::None, "g", "\\\\server\\share\\Zet", "", ""},
    // A folder in one pair of quotes, and a wholly quoted "/D=...".
    {"/S /D=\"C:\\Program Files\\Zet\"", E::None, "gs", "C:\\Program Files\\Zet", "", ""},
    {"/S \"/D=C:\\Program Files\\Zet\"", E::None, "gs", "C:\\Program Files\\Zet", "", ""},
    // /LOG=, plain, with a quoted value, or quoted as a whole.
    {"/S /LOG=C:\\logs\\zet.log", E::None, "gs", "", "C:\\logs\\zet.log", ""},
    {"/LOG=\"C:\\my logs\\zet.log\" /S", E::None, "gs", "", "C:\\my logs\\zet.log", ""},
    {"\"/log=C:\\my logs\\zet.log\" \"/S\"", E::None, "gs", "", "C:\\my logs\\zet.log", ""},
    {"/S /LOG=C:\\l.txt /NODESKTOP /D=E:\\x y", E::None, "gsn", "E:\\x y", "C:\\l.txt", ""},
    // Unknown and malformed words: the error names the word.
    {"/SILENT", E::UnknownArgument, "g", "", "", "/SILENT"},
    {"/S /Q", E::UnknownArgument, "gs", "", "", "/Q"},
    {"S", E::UnknownArgument, "g", "", "", "S"},
    {"/S /DIR=C:\\x", E::UnknownArgument, "gs", "", "", "/DIR=C:\\x"},
    {"/S /D=", E::MissingValue, "gs", "", "", "/D="},
    {"/LOG= /S", E::MissingValue, "gs", "", "", "/LOG="},
    {"/S /S", E::Repeated, "gs", "", "", "/S"},
    {"/LOG=C:\\a /LOG=C:\\b", E::Repeated, "g", "", "C:\\b", "/LOG=C:\\b"},
    {"/S /PASSIVE", E::ModesConflict, "gsp", "", "", ""},
    {"/S /LOG=\"C:\\a b.log", E::MisplacedQuote, "gs", "", "", "/LOG=\"C:\\a b.log"},
    {"/S /LOG=C:\\a\"b\".log", E::MisplacedQuote, "gs", "", "", "/LOG=C:\\a\"b\".log"},
    {"\"/S\"x", E::MisplacedQuote, "g", "", "", "\"/S\"x"},
    {"/D=C:\\a\"b", E::MisplacedQuote, "g", "", "", "/D=C:\\a\"b"},
    {"\"/D=C:\\a\" /S", E::NotLast, "gs", "C:\\a", "", "\"/D=C:\\a\""},
    // Paths must be full and valid Windows paths: the front end runs in a
    // temporary folder, where a relative path would point.
    {"/S /D=Zet Demo", E::NotFullPath, "gs", "Zet Demo", "", "Zet Demo"},
    {"/S /D=C:Zet", E::NotFullPath, "gs", "C:Zet", "", "C:Zet"},
    {"/S /LOG=zet.log", E::NotFullPath, "gs", "", "zet.log", "zet.log"},
    {"/S /D=C:\\a|b", E::InvalidCharacter, "gs", "C:\\a|b", "", "C:\\a|b"},
    {"/S /D=C:\\a:b", E::InvalidCharacter, "gs", "C:\\a:b", "", "C:\\a:b"},
    {"/S /D=\\\\?\\C:\\x", E::InvalidCharacter, "gs", "\\\\?\\C:\\x", "", "\\\\?\\C:\\x"},
    // A malformed line that asks for silence anywhere still stays quiet.
    {"/X /PASSIVE", E::UnknownArgument, "gp", "", "", "/X"},
};

TEST(CommandLineTest, TableOfArgumentTexts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const WideText text = toWide(c.text);
    const SetupCommandLine<WideChar> line = parseSetupCommandLine(text.c_str());
    EXPECT_EQ(line.error, c.error);
    std::string flags;
    if (line.given) flags += 'g';
    if (line.silent) flags += 's';
    if (line.passive) flags += 'p';
    if (line.noDesktop) flags += 'n';
    if (line.force32) flags += '3';
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(line.quiet(), line.silent || line.passive);
    EXPECT_EQ(narrowSpan(line.folder), c.folder);
    EXPECT_EQ(narrowSpan(line.logFile), c.log);
    if (c.error != E::None) {
      EXPECT_EQ(narrowSpan(line.badWord), c.badWord);
    }
  }
}

TEST(CommandLineTest, ArgumentsFollowTheProgramName) {
  const struct {
    const char* commandLine;
    const char* arguments;
  } cases[] = {
      {"\"C:\\Temp\\setup-1\\frontend.exe\" /S /D=C:\\x y", "/S /D=C:\\x y"},
      {"\"C:\\Program Files\\setup.exe\"", ""},
      {"setup.exe   /PASSIVE", "/PASSIVE"},
      {"C:\\dl\\setup.exe\t/S", "/S"},
      // A quote glued to more text still belongs to the program name.
      {"\"C:\\dl\\se\"tup.exe /S", "/S"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const WideText line = toWide(c.commandLine);
    EXPECT_EQ(toUtf8(commandLineArguments(line.c_str())).c_str(), std::string(c.arguments));
  }
  EXPECT_EQ(commandLineArguments<WideChar>(nullptr), nullptr);
  EXPECT_TRUE(parseSetupCommandLine<WideChar>(nullptr).ok());
}

}  // namespace
