#include "common/windows_path_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same rule over UTF-16 units (setup.exe's names): each byte widened on
// its own, which keeps every character the rule looks at.
std::wstring widened(const char* text) {
  std::wstring wide;
  for (const char* p = text; *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

// One table for both questions. inside: the text, joined to a folder,
// names that folder or something in it. single: the text names one entry
// directly in a folder, as written.
TEST(WindowsPathRule, Table) {
  const struct {
    const char* text;
    bool inside;
    bool single;
  } cases[] = {
      {"", true, false},  // the folder itself
      {"a", true, true},
      {"frontend.exe", true, true},
      {"{0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}", true, true},
      {"My Product", true, true},
      {".hidden", true, true},
      {"..a", true, true},
      {"a..b", true, true},
      {"with space/\xC3\xA9t\xC3\xA9", true, false},
      {"uninstall \xC3\xBC.exe", true, true},
      {"PROGRA~1", true, true},  // a short name, but of something inside
      {"data/config.dat", true, false},
      {"bin\\sub\\data.txt", true, false},
      {"a//b", true, false},
      {"a b/ c ", true, false},
      {"x. /y", true, false},
      // Trailing dots and spaces: inside, but Windows would drop them.
      {"x.", true, false},
      {"x ", true, false},
      // Components of dots and spaces only: the folder itself or a parent.
      {".", false, false},
      {"..", false, false},
      {"...", false, false},
      {" ", false, false},
      {". .", false, false},
      {"../x", false, false},
      {"..\\x", false, false},
      {".. /x", false, false},
      {"a/..", false, false},
      {"a/.. ", false, false},
      {"a/. .", false, false},
      {"a/ ../x", false, false},
      {"a/./b", false, false},
      {"bin/../../x", false, false},
      {"bin\\..\\..\\Windows\\x.dll", false, false},
      // Leading separators: the drive's root or a server's share.
      {"/x", false, false},
      {"\\x", false, false},
      {"/etc/passwd", false, false},
      {"\\\\server\\share\\x", false, false},
      {"//?/C:/x", false, false},
      // Colons: a drive or a data stream.
      {"C:", false, false},
      {"C:/Windows/x.dll", false, false},
      {"c:x", false, false},
      {"x:stream", false, false},
      {"a/b:stream", false, false},
      {"bin/tool.exe::$DATA", false, false},
      // Control characters: a path may hold them, a name may not.
      {"a\tb", true, false},
      {"line\nfeed", true, false},
      {"a\x7f"
       "b",
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.text << "]");
    EXPECT_EQ(WindowsPathRule::staysInside(c.text), c.inside);
    EXPECT_EQ(WindowsPathRule::isSingleName(c.text), c.single);
    const std::wstring wide = widened(c.text);
    EXPECT_EQ(WindowsPathRule::staysInside(wide.c_str()), c.inside);
    EXPECT_EQ(WindowsPathRule::isSingleName(wide.c_str()), c.single);
  }
  EXPECT_FALSE(WindowsPathRule::staysInside(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(WindowsPathRule::isSingleName(static_cast<const wchar_t*>(nullptr)));
}

}  // namespace
