#include "uninstall/command_line.h"

#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string arguments(const std::u16string& commandLine) {
  FixedText<WideChar, 1200> wide;
  for (char16_t c : commandLine) wide.append(static_cast<WideChar>(c));
  const WideChar* rest = argumentText(wide.c_str());
  std::u16string out;
  for (; *rest != 0; ++rest) out.push_back(static_cast<char16_t>(*rest));
  return out;
}

TEST(ArgumentText, FollowsTheProgramNameAndItsBlanks) {
  const struct {
    std::u16string commandLine;
    std::u16string expected;
  } cases[] = {
      // The first start, as Wine and a quoting caller pass it.
      {u"\"C:\\Program Files\\Demo\\uninstall.exe\"", u""},
      {u"uninstall.exe", u""},
      {u"uninstall.exe   ", u""},
      // The relocated start: the whole rest, blanks inside and at the end kept.
      {u"\"C:\\Temp\\uni1A.tmp\" C:\\Program Files\\Demo Tool", u"C:\\Program Files\\Demo Tool"},
      {u"\"C:\\Temp\\uni1A.tmp\"  \t C:\\Apps\\T  ", u"C:\\Apps\\T  "},
      // No unquoting of the argument text.
      {u"\"C:\\Temp\\uni1A.tmp\" \"C:\\A B\"", u"\"C:\\A B\""},
      // A closing quote glued to more text: the rest counts as argument text.
      {u"\"C:\\u.exe\"next", u"next"},
      // Windows passes an unquoted path with blanks unchanged.
      {u"C:\\Program Files\\T\\u.exe", u"Files\\T\\u.exe"},
      {u"u.exe\tC:\\x", u"C:\\x"},
      // A quote that never closes swallows the line.
      {u"\"C:\\no end arg", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(arguments(c.commandLine), c.expected)
        << std::string(c.commandLine.begin(), c.commandLine.end());
  }
  EXPECT_EQ(*argumentText(nullptr), 0);
}

}  // namespace

namespace {

std::u16string repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

template <typename Text>
Text wideText(const std::u16string& text) {
  Text out;
  for (char16_t c : text) out.append(static_cast<WideChar>(c));
  return out;
}

std::u16string fromWide(const WideChar* text) {
  std::u16string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

using Start = UninstallRequest::Start;

// What a user, a deployment tool or the first start gives as argument text.
TEST(ParseArguments, ReadsTheSwitchesTheFolderAndTheRelocatedForm) {
  const struct {
    std::u16string arguments;
    Start start;
    bool silent;
    std::u16string logFile;
    std::u16string folder;  // the relocated start's install folder
    std::uint32_t pipe, process;
  } cases[] = {
      // The first start, interactive as always.
      {u"", Start::kFirst, false, u"", u"", 0, 0},
      // QuietUninstallString's switch, in any case, and with a log.
      {u"/S", Start::kFirst, true, u"", u"", 0, 0},
      {u"/s  ", Start::kFirst, true, u"", u"", 0, 0},
      {u"/S /LOG=C:\\logs\\u.log", Start::kFirst, true, u"C:\\logs\\u.log", u"", 0, 0},
      {u"/log=u.log /S", Start::kFirst, true, u"u.log", u"", 0, 0},
      {u"/LOG=C:\\l.txt", Start::kFirst, false, u"C:\\l.txt", u"", 0, 0},
      // Quotes group blanks and are dropped, around the word or the value.
      {u"/S /LOG=\"C:\\My Logs\\u.log\"", Start::kFirst, true, u"C:\\My Logs\\u.log", u"", 0, 0},
      {u"/S \"/LOG=C:\\My Logs\\u.log\"", Start::kFirst, true, u"C:\\My Logs\\u.log", u"", 0, 0},
      {u"/S\t/LOG=\"C:\\a b\"c.log", Start::kFirst, true, u"C:\\a bc.log", u"", 0, 0},
      // Unknown, malformed or doubled switches; silent still known when /S is there.
      {u"/Q", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/S /Q", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/SILENT", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/S /LOG=", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/S /LOG", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/S /LOG=a.log /LOG=b.log", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/S /LOG=\"C:\\no end", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/S C:\\Program Files\\Demo", Start::kBadArguments, true, u"", u"", 0, 0},
      // A log path at the path limit, and one unit beyond it.
      {u"/S /LOG=C:\\" + repeat(u'a', 256), Start::kFirst, true, u"C:\\" + repeat(u'a', 256), u"",
       0, 0},
      {u"/S /LOG=C:\\" + repeat(u'a', 257), Start::kBadArguments, true, u"", u"", 0, 0},
      // Any other text is the install folder of a relocated start, whole.
      {u"C:\\Program Files\\Demo Tool", Start::kRelocated, false, u"",
       u"C:\\Program Files\\Demo Tool", 0, 0},
      {u"C:\\Apps\\T  ", Start::kRelocated, false, u"", u"C:\\Apps\\T  ", 0, 0},
      {u"\\\\server\\share\\Demo", Start::kRelocated, false, u"", u"\\\\server\\share\\Demo", 0, 0},
      {u"//server/share/Demo", Start::kRelocated, false, u"", u"//server/share/Demo", 0, 0},
      {u"\"C:\\A B\"", Start::kRelocated, false, u"", u"\"C:\\A B\"", 0, 0},
      {u"/ S", Start::kRelocated, false, u"", u"/ S", 0, 0},
      // The relocated form: switches in their order, the folder to the end.
      {u"/RELOCATED /FOLDER=C:\\Program Files\\Demo ", Start::kRelocated, false, u"",
       u"C:\\Program Files\\Demo ", 0, 0},
      {u"/RELOCATED /S /REPORT=1a4,ffffffff /FOLDER=C:\\D", Start::kRelocated, true, u"", u"C:\\D",
       0x1a4, 0xffffffff},
      {u"/RELOCATED /S /REPORT=8,c /LOG=\"C:\\My Logs\\u.log\" /FOLDER=C:\\a /S b",
       Start::kRelocated, true, u"C:\\My Logs\\u.log", u"C:\\a /S b", 8, 12},
      {u"/RELOCATED /LOG=\"C:\\u.log\" /FOLDER=/S", Start::kRelocated, false, u"C:\\u.log", u"/S",
       0, 0},
      // Anything else in it is refused: nothing is removed on a guess.
      {u"/RELOCATED", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/RELOCATED /FOLDER=", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/RELOCATED C:\\Demo", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/RELOCATED /S /FOLDER=C:\\Demo", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/RELOCATED /S /REPORT=1a4 /FOLDER=C:\\D", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/RELOCATED /S /REPORT=1A4,8 /FOLDER=C:\\D", Start::kBadArguments, true, u"", u"", 0, 0},
      {u"/RELOCATED /S /REPORT=123456789,8 /FOLDER=C:\\D", Start::kBadArguments, true, u"", u"", 0,
       0},
      {u"/RELOCATED /LOG=C:\\u.log /FOLDER=C:\\D", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/RELOCATED /LOG=\"\" /FOLDER=C:\\D", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/RELOCATED /LOG=\"C:\\u.log /FOLDER=C:\\D", Start::kBadArguments, false, u"", u"", 0, 0},
      {u"/relocated /FOLDER=C:\\D", Start::kBadArguments, false, u"", u"", 0, 0},
      // A word that merely begins like the marker is an unknown switch.
      {u"/RELOCATEDX", Start::kBadArguments, false, u"", u"", 0, 0},
  };
  for (const auto& c : cases) {
    const auto arguments = wideText<FixedText<WideChar, 600>>(c.arguments);
    const UninstallRequest request = parseArguments(arguments.c_str());
    const std::string shown(c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(request.start, c.start) << shown;
    EXPECT_EQ(request.silent, c.silent) << shown;
    EXPECT_EQ(fromWide(request.logFile.c_str()), c.logFile) << shown;
    EXPECT_EQ(fromWide(request.installFolder), c.folder) << shown;
    EXPECT_EQ(request.reportPipe, c.pipe) << shown;
    EXPECT_EQ(request.firstStart, c.process) << shown;
  }
}

TEST(RelocatedCommandLine, GivesTheInstallFolderBackWholeOrNothing) {
  const std::u16string copy = u"C:\\users\\me\\Temp\\uni1F.tmp";
  const struct {
    std::u16string folder;
    bool fits;
  } cases[] = {
      {u"C:\\Program Files (x86)\\Demo Tool", true},
      {u"C:\\Apps\\Trailing  ", true},
      {u"C:\\\"quoted\" part", true},
      {u"C:\\" + repeat(u'a', 1023 - copy.size() - 3 - 3), true},  // exactly 1,023 units
      {u"C:\\" + repeat(u'a', 1023 - copy.size() - 3 - 2), false},
      {u"", false},
  };
  for (const auto& c : cases) {
    const auto copyText = wideText<FixedText<WideChar, 1200>>(copy);
    const auto folderText = wideText<FixedText<WideChar, 1200>>(c.folder);
    RelocatedCommandLine line;
    EXPECT_EQ(buildRelocatedCommandLine(line, copyText.c_str(), folderText.c_str()), c.fits)
        << c.folder.size();
    if (c.fits) {
      EXPECT_EQ(fromWide(line.c_str()), u"\"" + copy + u"\" " + c.folder);
      EXPECT_EQ(arguments(fromWide(line.c_str())), c.folder);
      // Read back as the copy reads it: the same folder, interactive.
      const UninstallRequest request = parseArguments(argumentText(line.c_str()));
      EXPECT_EQ(request.start, Start::kRelocated);
      EXPECT_FALSE(request.silent);
      EXPECT_EQ(fromWide(request.installFolder), c.folder);
    } else {
      EXPECT_TRUE(line.empty());
    }
  }
}

// With switches to pass on, the copy's command line carries them and the
// folder, and the copy reads back exactly what the first start meant, at
// the limits of every path.
TEST(RelocatedCommandLine, CarriesTheSwitchesAndTheFolderToTheCopy) {
  const std::u16string longest = u"C:\\" + repeat(u'x', 256);  // 259 units, the path limit
  const struct {
    std::u16string copy, folder, log;
    bool silent;
    std::uint32_t pipe, process;
    std::u16string expected;  // the whole line; empty: refused
  } cases[] = {
      {u"C:\\T\\uni1.tmp", u"C:\\Program Files\\Demo", u"", true, 0x1c, 0x2f0,
       u"\"C:\\T\\uni1.tmp\" /RELOCATED /S /REPORT=1c,2f0 /FOLDER=C:\\Program Files\\Demo"},
      {u"C:\\T\\uni1.tmp", u"C:\\Demo ", u"C:\\My Logs\\u.log", true, 0, 0xffffffff,
       u"\"C:\\T\\uni1.tmp\" /RELOCATED /S /REPORT=0,ffffffff /LOG=\"C:\\My Logs\\u.log\" "
       u"/FOLDER=C:\\Demo "},
      {u"C:\\T\\uni1.tmp", u"C:\\Demo", u"C:\\u.log", false, 0, 0,
       u"\"C:\\T\\uni1.tmp\" /RELOCATED /LOG=\"C:\\u.log\" /FOLDER=C:\\Demo"},
      {longest, longest, longest, true, 0xffffffff, 0xffffffff, u"whole"},
      // A log path with a quote cannot be passed on unchanged.
      {u"C:\\T\\uni1.tmp", u"C:\\Demo", u"C:\\a\"b.log", true, 1, 2, u""},
  };
  for (const auto& c : cases) {
    const auto copy = wideText<WideText>(c.copy);
    const auto folder = wideText<WideText>(c.folder);
    const auto log = wideText<WideText>(c.log);
    RelocatedSwitches switches;
    switches.silent = c.silent;
    switches.logFile = log.c_str();
    switches.reportPipe = c.pipe;
    switches.firstStart = c.process;
    RelocatedCommandLine line;
    const bool built = buildRelocatedCommandLine(line, copy.c_str(), folder.c_str(), switches);
    EXPECT_EQ(built, !c.expected.empty()) << std::string(c.folder.begin(), c.folder.end());
    if (!built) {
      EXPECT_TRUE(line.empty());
      continue;
    }
    if (c.expected != u"whole") {
      EXPECT_EQ(fromWide(line.c_str()), c.expected);
    }
    const UninstallRequest request = parseArguments(argumentText(line.c_str()));
    EXPECT_EQ(request.start, Start::kRelocated);
    EXPECT_EQ(request.silent, c.silent);
    EXPECT_EQ(fromWide(request.logFile.c_str()), c.log);
    EXPECT_EQ(fromWide(request.installFolder), c.folder);
    EXPECT_EQ(request.reportPipe, c.pipe);
    EXPECT_EQ(request.firstStart, c.process);
  }
}

}  // namespace
