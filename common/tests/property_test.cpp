/*
 * Tests the parser of property texts and InstallSettings, which fills its fields from such a file.
 * Parser tests hand text straight to parseUtf8 and look values up through section and get, where a
 * null result means an absent key and an empty string a key without a value. The settings tests
 * write a real file first, so errors from opening and mapping it show up there too.
 */
#include "common/install_settings.h"
#include "common/platform/filehandle.h"
#include "common/platform/filemapping.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ParseCase {
  const char* text;
  const char* section;  // null: root
  const char* key;
  const char* expected;  // null: absent
};

// A key ends at the first blank, tab or "=", and the separators after it are skipped together, so
// "==" acts as one; a later "=" belongs to the value. "#" starts a comment at the start of a line
// or of a value, but not within a value. The last of several equal keys wins, also when a section
// is reopened. A header with a blank name leads back to the root. After a header without its
// closing bracket, the next key is missing from the root. A byte order mark is not skipped and
// becomes part of the first key.
const ParseCase kCases[] = {
    {"productName=Example", nullptr, "productName", "Example"},
    {"productName = Example", nullptr, "productName", "Example"},
    {"productName Example", nullptr, "productName", "Example"},
    {"productName\tExample", nullptr, "productName", "Example"},
    {"productName==Example", nullptr, "productName", "Example"},
    {"productName", nullptr, "productName", ""},
    {"productName =", nullptr, "productName", ""},
    {"productName = Example   ", nullptr, "productName", "Example"},
    {"   productName = Example", nullptr, "productName", "Example"},
    {"# productName = Example", nullptr, "productName", nullptr},
    {"productName = Example # note", nullptr, "productName", "Example # note"},
    {"key = a=b # c", nullptr, "key", "a=b # c"},
    {"key = # c", nullptr, "key", ""},
    {"key = [x]", nullptr, "key", "[x]"},
    {"a=1\nb=2\na=2", nullptr, "a", "2"},
    {"a=1\r\nb=2\r\n", nullptr, "b", "2"},
    {"a=1\rb=2\r", nullptr, "b", "2"},
    {"a=1\n\rb=2", nullptr, "b", "2"},
    {"a=1\nb=last", nullptr, "b", "last"},
    {"ProductName=x", nullptr, "productName", nullptr},
    {"[product]\nproductName=x", nullptr, "productName", nullptr},
    {"[product]\nproductName=x", "product", "productName", "x"},
    {"[ product ]\nk=v", "product", "k", "v"},
    {"[product] trailing\nk=v", "product", "k", "v"},
    {"[x]\nk=1\n[y]\nk=2\n[x]\nk=3\n", "x", "k", "3"},
    {"[x]\nk=1\n[]\nproductName=back", nullptr, "productName", "back"},
    {"[ ]\nproductName=back", nullptr, "productName", "back"},
    {"\xEF\xBB\xBFproductName=x", nullptr, "productName", nullptr},
    {"\xEF\xBB\xBFproductName=x", nullptr, "\xEF\xBB\xBFproductName", "x"},
    {"[broken\nproductName=Example", nullptr, "productName", nullptr},
    {"[broken\nk=v\n\n[ok]\nk=w", "ok", "k", "w"},
    {"[broken\nk=v\n[ok]\nk=w", "broken", "k", nullptr},
    {"[last]", "last", "k", nullptr},
    {"[unterminated", nullptr, "k", nullptr},
    {"k=1\n  [s]\nk=2", "s", "k", "2"},
    {"k=1\n  [s]\nk=2", nullptr, "k", "1"},
};

TEST(PropertyParse, TableOfLines) {
  for (const auto& c : kCases) {
    // A new store for each case, so that no key left from an earlier text can satisfy a lookup.
    Property store;
    store.parseUtf8(c.text, std::strlen(c.text), "");
    const char* value = store.section(c.section).get(c.key);
    if (c.expected == nullptr) {
      EXPECT_EQ(value, nullptr) << "input: " << c.text;
    } else {
      ASSERT_NE(value, nullptr) << "input: " << c.text;
      EXPECT_STREQ(value, c.expected) << "input: " << c.text;
    }
  }
}

// Mapped file content has no terminator, so the length is the only bound the parser can go by.
TEST(PropertyParse, NeverReadsPastTheLength) {
  const char text[] = "a=12345";
  Property store;
  store.parseUtf8(text, 4, "");  // "a=12"
  EXPECT_STREQ(store.section(nullptr).get("a"), "12");
}

TEST(PropertyParse, CutRuleKeepsWholeUtf8Characters) {
  // 255 two-byte characters (510 bytes) then more: the cut at 511 would
  // split the 256th, so the value is cut to 510 bytes.
  std::string value;
  // This makes 600 bytes, well past the limit of 511.
  for (int i = 0; i < 300; ++i) value += "\xC3\xA9";
  const std::string text = "k=" + value;
  Property store;
  store.parseUtf8(text.data(), text.size(), "");
  EXPECT_EQ(std::string(store.section(nullptr).get("k")), value.substr(0, 510));

  // Single-byte characters can be cut anywhere, so here the full 511 bytes are kept. The store is
  // reused: parsing again replaces the value of "k".
  const std::string ascii = "k=" + std::string(600, 'x');
  store.parseUtf8(ascii.data(), ascii.size(), "");
  EXPECT_EQ(std::string(store.section(nullptr).get("k")).size(), 511u);

  // Exactly at the limit, nothing is lost.
  const std::string exact = "k=" + std::string(511, 'y');
  store.parseUtf8(exact.data(), exact.size(), "");
  EXPECT_EQ(std::string(store.section(nullptr).get("k")).size(), 511u);

  // Keys are cut by the same limit, so the 700-byte key is found under its first 511 bytes.
  const std::string longKey = std::string(700, 'K') + "=v";
  store.parseUtf8(longKey.data(), longKey.size(), "");
  EXPECT_STREQ(store.section(nullptr).get(std::string(511, 'K').c_str()), "v");
}

TEST(PropertyParse, InvalidLinesWarnOnTheirOwnChannelOnly) {
  const char text[] = "[broken\n# comment\nplain\n";
  {
    // "WARN" and "Warn" are different channels, since names are compared with their case; the
    // parser uses the second.
    LogCapture log({"WARN"});
    Property store;
    store.parseUtf8(text, std::strlen(text), "");
    EXPECT_TRUE(log.messages().empty());
  }
  LogCapture log({"Warn"});
  Property store;
  store.parseUtf8(text, std::strlen(text), "install.properties");
  // "[broken" and "plain" warn; the comment line does not.
  ASSERT_EQ(log.messages().size(), 2u);
  // The file name in the message is the last argument of parseUtf8.
  EXPECT_EQ(log.messages()[0],
            "Property::Impl::parseUtf8 - Invalid line parsing 'install.properties'");
}

TEST(PropertySection, SetReplacesAndTakesNullAsEmpty) {
  Property store;
  // Asking for a section that no text has named gives one that can be filled, and the reference
  // stays usable across the calls below.
  auto& s = store.section("x");
  s.set("a", "1");
  s.set("a", "2");
  // A null key is stored under the empty name, and a null value as empty text.
  s.set(nullptr, nullptr);
  EXPECT_STREQ(s.get("a"), "2");
  EXPECT_STREQ(s.get(""), "");
  // Comparing addresses shows that both spellings lead to the same root section, not to two equal
  // ones.
  EXPECT_EQ(&store.section(""), &store.section(nullptr));
}

// GoogleTest builds a new fixture for each test, so files with the same name do not meet between
// tests.
class InstallSettingsTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(InstallSettingsTest, ReadsTheRootKeys) {
  // The second productName sits below a header and must not replace the root's. The two version
  // texts show the number rule: "2.5" stops at the dot and gives 2, and "abc" has no digits and
  // gives 0.
  writeFile(dir / "install.properties",
            "productName = Demo\nproductDisplayName = Demo App\nproductGUID = {1234}\n"
            "companyName = Zet\ncompanyDisplayName = Zet Ltd\ndisplayVersion = 1.2\n"
            "mainExe = bin\\demo.exe\nuninstallExe = uninstall.exe\npostInstallExe = p.exe\n"
            "versionMajor = 2.5\nversionMinor = abc\n[extra]\nproductName = Other\n");
  InstallSettings s((dir / "install.properties").c_str());
  EXPECT_STREQ(s.productName, "Demo");
  EXPECT_STREQ(s.productDisplayName, "Demo App");
  EXPECT_STREQ(s.productGUID, "{1234}");
  EXPECT_STREQ(s.companyName, "Zet");
  EXPECT_STREQ(s.companyDisplayName, "Zet Ltd");
  EXPECT_STREQ(s.displayVersion, "1.2");
  EXPECT_STREQ(s.mainExe, "bin\\demo.exe");
  EXPECT_STREQ(s.uninstallExe, "uninstall.exe");
  EXPECT_STREQ(s.postInstallExe, "p.exe");
  EXPECT_EQ(s.versionMajor, 2);
  EXPECT_EQ(s.versionMinor, 0);
}

TEST_F(InstallSettingsTest, NumbersFollowAtoi) {
  const struct {
    const char* line;
    int expected;
  } cases[] = {{"versionMajor = 7", 7},
               {"versionMajor = -3x", -3},
               {"versionMajor =", 0},
               {"versionMajor = +12", 12},
               {"other = 1", 0}};
  for (const auto& c : cases) {
    writeFile(dir / "install.properties", c.line);
    InstallSettings s((dir / "install.properties").c_str());
    EXPECT_EQ(s.versionMajor, c.expected) << c.line;
  }
}

TEST_F(InstallSettingsTest, KeysAfterAHeaderAreInvisible) {
  writeFile(dir / "install.properties", "[product]\nproductName = x\nversionMajor = 3\n");
  InstallSettings s((dir / "install.properties").c_str());
  // An absent text stays a null pointer, so users of the fields must check before reading; an
  // absent number is 0 and cannot be told from a written 0.
  EXPECT_EQ(s.productName, nullptr);
  EXPECT_EQ(s.versionMajor, 0);
}

TEST_F(InstallSettingsTest, EmptyAndMissingFilesRaiseTheFileErrors) {
  // The file opens but cannot be mapped, so the error differs from that of a missing file.
  writeFile(dir / "install.properties", "");
  EXPECT_THROW(InstallSettings((dir / "install.properties").c_str()),
               FileMapping::zero_sized_file_error);
  // Capturing starts after the empty file's case, so the single message belongs to the missing
  // one.
  LogCapture log({"ERR"});
  EXPECT_THROW(InstallSettings((dir / "missing.properties").c_str()), FileHandle::open_error);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].rfind(
                "Error opening file: " + (dir / "missing.properties") + "\n\tLast error: ", 0),
            0u);
}

}  // namespace
