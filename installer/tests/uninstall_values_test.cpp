#include "installer/tests/test_settings.h"
#include "installer/uninstall_values.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(const RegistryValue& value) { return toUtf8(value.text.c_str()).c_str(); }

TEST(UninstallValues, ThirteenValuesInOrderWithQuotedUninstallCommands) {
  TempDir dir;
  const auto settings = loadSettings(dir, sampleProperties());
  std::vector<RegistryValue> values;
  ASSERT_TRUE(uninstallValues(*settings, "C:\\Program Files\\Zet Tool", 1504, "20261221", values));
  const struct {
    const char* name;
    const char* text;  // null: a number
    std::uint32_t number;
  } expected[] = {
      {"DisplayName", "Zet Tool", 0},
      {"UninstallString", "\"C:\\Program Files\\Zet Tool\\uninstall.exe\"", 0},
      {"DisplayIcon", "C:\\Program Files\\Zet Tool\\bin\\tool.exe", 0},
      {"InstallLocation", "C:\\Program Files\\Zet Tool", 0},
      {"Publisher", "Zet Test Company", 0},
      {"DisplayVersion", "2.5.1", 0},
      {"EstimatedSize", nullptr, 1504},
      {"VersionMajor", nullptr, 2},
      {"VersionMinor", nullptr, 5},
      {"NoModify", nullptr, 1},
      {"NoRepair", nullptr, 1},
      {"QuietUninstallString", "\"C:\\Program Files\\Zet Tool\\uninstall.exe\" /S", 0},
      {"InstallDate", "20261221", 0},
  };
  ASSERT_EQ(values.size(), 13u);
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(values[i].name, expected[i].name);
    if (expected[i].text != nullptr) {
      EXPECT_EQ(values[i].type, RegistryValue::kText);
      EXPECT_EQ(text(values[i]), expected[i].text);
    } else {
      EXPECT_EQ(values[i].type, RegistryValue::kNumber);
      EXPECT_EQ(values[i].number, expected[i].number);
    }
  }
}

TEST(UninstallValues, AbsentSettingsAreEmptyAndLongPathsAreRefused) {
  TempDir dir;
  const auto sparse = loadSettings(dir, "productGUID = {G}\nuninstallExe = u.exe\n");
  std::vector<RegistryValue> values;
  ASSERT_TRUE(uninstallValues(*sparse, "C:\\T", 0, "", values));
  EXPECT_EQ(text(values[0]), "");         // DisplayName
  EXPECT_EQ(text(values[2]), "C:\\T\\");  // DisplayIcon without mainExe
  EXPECT_EQ(values[7].number, 0u);        // VersionMajor

  const auto settings = loadSettings(dir, sampleProperties(), "full.properties");
  LogCapture log({"ERR"});
  const std::string path(243, 'p');  // 1 + 243 + 1 + 13 + 1 = 259 bytes: fits
  ASSERT_TRUE(uninstallValues(*settings, path.c_str(), 0, "20261221", values));
  EXPECT_EQ(text(values[1]).size(), 259u);
  // The quiet command is 3 bytes longer: left out, the rest registered.
  ASSERT_EQ(values.size(), 12u);
  EXPECT_STREQ(values[11].name, "InstallDate");
  EXPECT_TRUE(log.contains("QuietUninstallString"));
  const std::string shorter(240, 'p');
  ASSERT_TRUE(uninstallValues(*settings, shorter.c_str(), 0, "20261221", values));
  ASSERT_EQ(values.size(), 13u);
  EXPECT_EQ(text(values[11]).size(), 259u) << "the quiet command at its limit";
  const std::string longer(244, 'p');
  EXPECT_FALSE(uninstallValues(*settings, longer.c_str(), 0, "20261221", values))
      << "a cut command would run another file";
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(log.contains("UninstallString"));
}

TEST(InstallDate, YearMonthDayInEightDigits) {
  EXPECT_STREQ(installDateText(2026, 12, 21).c_str(), "20261221");
  EXPECT_STREQ(installDateText(2027, 1, 5).c_str(), "20270105");
  EXPECT_STREQ(installDateText(999, 3, 4).c_str(), "09990304");
  EXPECT_TRUE(installDateText(2026, 13, 1).empty());
  EXPECT_TRUE(installDateText(10000, 1, 1).empty());
  EXPECT_TRUE(installDateText(2026, 1, 0).empty());
}

TEST(RegistrationManifestValue, NamesTheRootAndKeepsBackslashes) {
  const WideText key = toWide("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}");
  EXPECT_STREQ(registrationManifestValue(RegistryRoot::LocalMachine, key.c_str()).c_str(),
               "HKLM SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}");
  EXPECT_STREQ(registrationManifestValue(RegistryRoot::CurrentUser, key.c_str()).c_str(),
               "HKCU SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}");
  EXPECT_TRUE(registrationManifestValue(RegistryRoot::CurrentUser, toWide("").c_str()).empty());
}

// The earlier registration of the same product under the other root is
// removed after an upgrade only when it is of this install folder.
TEST(NamesInstallFolder, SameFolderAsWindowsComparesItAndNothingElse) {
  const struct {
    const char* location;
    const char* path;
    bool same;
  } cases[] = {
      {"C:\\Program Files\\Zet Tool", "C:\\Program Files\\Zet Tool", true},
      {"c:\\program files\\ZET TOOL", "C:\\Program Files\\Zet Tool", true},
      {"C:/Program Files/Zet Tool/", "C:\\Program Files\\Zet Tool", true},
      {"C:\\Program Files\\Zet Tool\\", "C:\\Program Files\\Zet Tool\\\\", true},
      {"C:\\Users\\ana\\Zet Tool", "C:\\Program Files\\Zet Tool", false},
      {"C:\\Program Files\\Zet", "C:\\Program Files\\Zet Tool", false},
      {"C:\\Program Files\\Zet Tool 2", "C:\\Program Files\\Zet Tool", false},
      {"C:\\Caf\xC3\xA9", "C:\\Caf\xC3\xA9", true},
      {"C:\\Caf\xC3\x89", "C:\\Caf\xC3\xA9", false},  // É and é: left alone
      {"", "C:\\Program Files\\Zet Tool", false},
      {"\\", "/", false},  // nothing left of either
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesInstallFolder(c.location, c.path), c.same) << c.location << " / " << c.path;
  }
  EXPECT_FALSE(namesInstallFolder(nullptr, "C:\\Zet"));
}

}  // namespace
