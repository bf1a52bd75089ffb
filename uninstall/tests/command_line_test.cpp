#include "uninstall/command_line.h"

#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string arguments(const std::u16string& commandLine) {
  FixedText<WideChar, 600> wide;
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

TEST(RelocatedCommandLine, GivesTheInstallFolderBackWholeOrNothing) {
  const std::u16string copy = u"C:\\users\\me\\Temp\\uni1F.tmp";
  const struct {
    std::u16string folder;
    bool fits;
  } cases[] = {
      {u"C:\\Program Files (x86)\\Demo Tool", true},
      {u"C:\\Apps\\Trailing  ", true},
      {u"C:\\\"quoted\" part", true},
      {u"C:\\" + repeat(u'a', 519 - copy.size() - 3 - 3), true},  // exactly 519 units
      {u"C:\\" + repeat(u'a', 519 - copy.size() - 3 - 2), false},
  };
  for (const auto& c : cases) {
    FixedText<WideChar, 600> copyText, folderText;
    for (char16_t u : copy) copyText.append(static_cast<WideChar>(u));
    for (char16_t u : c.folder) folderText.append(static_cast<WideChar>(u));
    RelocatedCommandLine line;
    EXPECT_EQ(buildRelocatedCommandLine(line, copyText.c_str(), folderText.c_str()), c.fits)
        << c.folder.size();
    if (c.fits) {
      std::u16string whole;
      for (std::size_t i = 0; i < line.length(); ++i) whole.push_back(static_cast<char16_t>(line[i]));
      EXPECT_EQ(whole, u"\"" + copy + u"\" " + c.folder);
      EXPECT_EQ(arguments(whole), c.folder);
    } else {
      EXPECT_TRUE(line.empty());
    }
  }
}

}  // namespace
