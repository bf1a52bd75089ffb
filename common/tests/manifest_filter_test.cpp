/*
 * Checks the predicates that decide which manifest entries are accepted: relative paths, single
 * names, desktop shortcuts and uninstall registry keys. Tables pair an input with the expected
 * verdict, and null pointers are tried separately. The paths are judged as text, so none of them
 * has to exist on the machine running the tests.
 */
#include "common/manifest_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The texts are bare pointers, so they must be literals or outlive the table; the registry test
// builds its texts at run time and uses std::string instead.
struct Case {
  const char* text;
  bool taken;
};

TEST(ManifestFilter, RelativePathsStayInsideTheirBase) {
  // A part made of nothing but dots and blanks is refused, even in "a/..", which would end up back
  // at the base: Windows drops trailing dots and blanks, so ".. " can act as "..". Dots next to
  // other characters, as in "a..b", are fine. A colon is refused wherever it stands, which covers
  // drives, drive-relative paths and streams alike.
  const Case cases[] = {
      {"", true},  // the base folder itself, as the installer records it
      {"bin", true},
      {"bin/tool.exe", true},
      {"bin\\sub\\data.txt", true},
      {"a b/ c ", true},
      {"a..b/x..", true},
      {"...x/.hidden", true},
      {"a//b", true},
      {"PROGRA~1/x", true},  // a short name, but of something inside the base
      {"..", false},
      {"../x", false},
      {"..\\x", false},
      {"bin/../../x", false},
      {"bin\\..\\..\\Windows\\x.dll", false},
      {"a/..", false},
      {"...", false},
      {". .", false},
      {".. /x", false},
      {"a/ ../x", false},
      {"a/./b", false},
      {".", false},
      {"/x", false},
      {"\\x", false},
      {"\\\\server\\share\\x", false},
      {"//?/C:/x", false},
      {"C:/Windows/x.dll", false},
      {"C:x", false},
      {"x:stream", false},
      {"bin/tool.exe::$DATA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSafeRelativePath(c.text), c.taken) << "[" << c.text << "]";
  }
  // Null is refused although the empty text is accepted, so the two must not be treated as one.
  EXPECT_FALSE(isSafeRelativePath(nullptr));
}

TEST(ManifestFilter, ProductAndGuidAreSingleNames) {
  // Stricter than a relative path: empty text, separators, a trailing dot or blank, and control
  // characters are refused too. The literal with \x7f is split because the hex escape would
  // otherwise swallow the "b".
  const Case cases[] = {
      {"Demo", true},
      {"ZetTool", true},
      {"{0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}", true},
      {"My Product", true},
      {"a.b", true},
      {"", false},
      {".", false},
      {"..", false},
      {" ", false},
      {". .", false},
      {"a/b", false},
      {"a\\b", false},
      {"../Windows", false},
      {"C:", false},
      {"x.", false},
      {"x ", false},
      {"a\tb", false},
      {"a\x7f"
       "b",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSafeSingleName(c.text), c.taken) << "[" << c.text << "]";
  }
  EXPECT_FALSE(isSafeSingleName(nullptr));
}

TEST(ManifestFilter, ShortcutsOnlyDirectlyInTheDesktopFolder) {
  // What is taken is the desktop folder, one separator and one name with something before ".lnk";
  // ASCII case and the direction of slashes do not matter. A doubled separator or a further folder
  // is refused. "Tool~Deluxe" has 11 characters, more than the 8 of a short name, so its tilde is
  // harmless, unlike the one in "A~1".
  const Case cases[] = {
      {"C:/Users/me/Desktop/My Tool.lnk", true},  // as the installer records it
      {"C:\\Users\\me\\Desktop\\My Tool.lnk", true},
      {"c:/users/ME/DESKTOP/My Tool.LNK", true},
      {"C:/Users/me/Desktop/a.b c.lnk", true},
      {"C:/Users/me/Desktop/Tool~Deluxe.lnk", true},  // too long for a short name
      {"C:/Users/me/Desktop/x.txt", false},
      {"C:/Users/me/Desktop/x.lnkx", false},
      {"C:/Users/me/Desktop/.lnk", false},
      {"C:/Users/me/Desktop/", false},
      {"C:/Users/me/Desktop", false},
      {"C:/Users/me/Desktop.lnk", false},
      {"C:/Users/me/DesktopX/x.lnk", false},
      {"C:/Users/me/Desktop /x.lnk", false},
      {"C:/Users/me/Desktop./x.lnk", false},
      {"C:/Users/me/Desktop/sub/x.lnk", false},
      {"C:/Users/me/Desktop//x.lnk", false},
      {"C:/Users/me/Desktop/../x.lnk", false},
      {"C:/Users/me/Desktop/../../../Windows/x.lnk", false},
      {"C:/Users/me/Desktop\\..\\..\\x.lnk", false},
      {"C:/Users/me/./Desktop/x.lnk", false},
      {"C:/Users/ME~1/Desktop/x.lnk", false},
      {"\\\\?\\C:\\Users\\me\\Desktop\\x.lnk", false},
      {"C:/Users/me/Desktop/x.lnk.", false},
      {"C:/Users/me/Desktop/x.lnk ", false},
      {"C:/Users/me/Desktop/x.lnk:stream", false},
      {"C:/Users/me/Desktop/x.lnk::$DATA", false},
      {"C:/Users/me/Desktop/DOCUME~1.LNK", false},  // may be "document.lnkx"
      {"C:/Users/me/Desktop/A~1.lnk", false},
      {"C:/Users/me/Desktop/x*.lnk", false},
      {"C:/Users/me/Desktop/x?.lnk", false},
      {"C:/Users/me/Desktop/a\tb.lnk", false},
      {"C:/Windows/x.lnk", false},
      {"x.lnk", false},
      {"", false},
  };
  // The three spellings must give the same verdicts; the trailing slash must not make a second
  // separator necessary.
  for (const char* desktop :
       {"C:/Users/me/Desktop", "C:\\Users\\me\\Desktop", "C:/Users/me/Desktop/"}) {
    SCOPED_TRACE(desktop);
    for (const Case& c : cases) {
      EXPECT_EQ(isDesktopShortcut(c.text, desktop), c.taken) << "[" << c.text << "]";
    }
  }
  // Letters beyond ASCII must match exactly: never wider than Windows.
  EXPECT_TRUE(
      isDesktopShortcut("C:/Users/Jos\xc3\xa9/Desktop/x.lnk", "C:/Users/Jos\xc3\xa9/Desktop"));
  // The two letters differ only in case, but their UTF-8 bytes differ (C3 89 and C3 A9), and only
  // ASCII letters are folded.
  EXPECT_FALSE(
      isDesktopShortcut("C:/Users/JOS\xc3\x89/Desktop/x.lnk", "C:/Users/Jos\xc3\xa9/Desktop"));
  // A desktop at the root of a drive.
  EXPECT_TRUE(isDesktopShortcut("D:/x.lnk", "D:\\"));
  // The root already ends in a separator, so the name follows it directly; a subfolder is still
  // refused.
  EXPECT_FALSE(isDesktopShortcut("D:/sub/x.lnk", "D:\\"));
  // No desktop folder known: no shortcut is taken.
  EXPECT_FALSE(isDesktopShortcut("/x.lnk", ""));
  EXPECT_FALSE(isDesktopShortcut("C:/x.lnk", nullptr));
  EXPECT_FALSE(isDesktopShortcut(nullptr, "C:/Users/me/Desktop"));
}

TEST(ManifestFilter, RegistryOnlyTheProductsOwnKey) {
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  // Not the usual form of a GUID, yet accepted: it only has to be usable as a single key name.
  const char* guid = "{7E57-ZET-E2E}";
  const struct {
    std::string text;
    bool taken;
  } cases[] = {
      {"HKLM " + key + guid, true},
      {"HKCU " + key + guid, true},
      {"HKLM " + key + guid + "\\Sub", false},
      {"HKLM " + key + guid + "\\", false},
      {"HKLM " + key.substr(0, key.size() - 1), false},
      {"HKLM " + key, false},
      {"HKLM " + key + "{OTHER}", false},
      {"HKLM " + key + guid + "x", false},
      {"HKLM SOFTWARE\\Classes", false},
      {"HKLM SOFTWARE", false},
      {"HKCR " + key + guid, false},
      {"hklm " + key + guid, false},
      {"HKLM  " + key + guid, false},
      {"HKLM", false},
      {"HKLM ", false},
      {"HKLM SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/" + std::string(guid), false},
      {"HKLM " + key + guid + "\\..\\..", false},
      {"", false},
  };
  // The match is exact from end to end. With a mere prefix test, the GUID followed by "x" or
  // "\\Sub" would pass; the bare Uninstall key must fail as well, since it holds the entries of
  // other products.
  for (const auto& c : cases) {
    EXPECT_EQ(isProductRegistryKey(c.text.c_str(), guid), c.taken) << "[" << c.text << "]";
  }
  // A GUID that is no single key name names no key at all.
  for (const char* bad : {"", "..", "{G}\\Sub", "a/b"}) {
    // The key is built from the bad GUID itself, so comparing the texts would succeed; the refusal
    // has to come from checking the GUID.
    EXPECT_FALSE(isProductRegistryKey(("HKLM " + key + bad).c_str(), bad)) << "[" << bad << "]";
  }
  EXPECT_FALSE(isProductRegistryKey(("HKLM " + key + guid).c_str(), nullptr));
}

}  // namespace
