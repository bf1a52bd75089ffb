/*
 * Checks fixed-capacity texts at their exact limits: assigning, appending, converting and joining
 * refuse what is too long, while formatting cuts it. Wide results pass through wide() so that they
 * compare with u"" literals.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string wide(const WideChar* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<char16_t>(*text);
  return out;
}

TEST(Text, FixedTextRefusesWhatDoesNotFit) {
  FixedText<char, 4> t;
  EXPECT_TRUE(t.assign("abc"));
  // Capacity 4 leaves 3 units beside the terminator: a refused append keeps "abc", a refused
  // assign empties the text.
  EXPECT_FALSE(t.append("d"));
  EXPECT_STREQ(t.c_str(), "abc");
  EXPECT_FALSE(t.assign("abcd"));
  EXPECT_TRUE(t.empty());
}

TEST(Text, WideConversionKeeps259Units) {
  const std::string fits(259, 'p');
  EXPECT_EQ(toWide(fits.c_str()).length(), 259u);
  EXPECT_TRUE(toWide(std::string(260, 'p').c_str()).empty());
  EXPECT_TRUE(toWide(nullptr).empty());
  // "é" is one unit, "😀" two.
  EXPECT_EQ(wide(toWide("\xC3\xA9\xF0\x9F\x98\x80").c_str()), u"\u00E9\U0001F600");
  EXPECT_EQ(std::string(toUtf8(toWide("\xC3\xA9\xF0\x9F\x98\x80").c_str()).c_str()),
            "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Text, Utf8ConversionFailsWhenItDoesNotFit) {
  const std::u16string two(600, u'\u00E9');  // 1,200 bytes of UTF-8
  std::basic_string<WideChar> units(two.begin(), two.end());
  EXPECT_TRUE(toUtf8(units.c_str()).empty());
  EXPECT_EQ(toUtf8<1300>(units.c_str()).length(), 1200u);
}

TEST(Text, FormatWideCutsBytesBeforeConverting) {
  const auto line = formatWide<50>("%d%% Complete", 42);
  EXPECT_EQ(wide(line.c_str()), u"42% Complete");
  // The 8-byte buffer keeps seven characters and a terminator, so the conversion fits and the
  // result is not empty.
  const auto cut = formatWide<8>("%s", "abcdefghij");
  EXPECT_EQ(wide(cut.c_str()), u"abcdefg");
}

TEST(Text, FormatShortCutsAt260Bytes) {
  const std::string long_(400, 'z');
  const ShortText t = formatShort("%s", long_.c_str());
  EXPECT_EQ(t.length(), 260u);
}

TEST(Text, JoinsRefuseInsteadOfCutting) {
  ShortText out;
  EXPECT_TRUE(joinSlash(out, "C:/Apps", "bin/x.exe"));
  EXPECT_STREQ(out.c_str(), "C:/Apps/bin/x.exe");
  EXPECT_TRUE(joinBackslash(out, "C:\\Apps", "x.exe"));
  EXPECT_STREQ(out.c_str(), "C:\\Apps\\x.exe");
  // 255 + 1 + 5 = 261 bytes, one more than ShortText holds; the earlier path is cleared too.
  EXPECT_FALSE(joinSlash(out, std::string(255, 'f').c_str(), "12345"));
  EXPECT_TRUE(out.empty());
}

TEST(Text, TextCopySwaps) {
  TextCopy a("first");
  TextCopy b;
  a.swap(b);
  // b had no buffer, so a now holds a null pointer, which c_str() turns into "".
  EXPECT_STREQ(a.c_str(), "");
  EXPECT_STREQ(b.c_str(), "first");
  EXPECT_EQ(b.length(), 5u);
}

}  // namespace
