// Which listed file is the registered uninstaller: the one at the top of the
// install folder with the running program's bytes.
#include "uninstall/registered_copy.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NoRegistry : public RegistryKeyDeleter {
 public:
  void deleteKey(Root, const WideChar*) override {}
};

TEST(RegisteredCopy, IsTheListedFileAtTheTopOfTheInstallFolderWithTheProgramsBytes) {
  const std::string program = "MZ the uninstaller";
  const struct {
    const char* lines;     // after the header
    const char* expected;  // relative to the install folder; empty: none
  } cases[] = {
      {"PF readme.txt\nPF bin\nPF bin/uninstall.exe\nPF uninstall.exe\n", "uninstall.exe"},
      // Renamed by the product's settings: found by its bytes, not its name.
      {"PF remove-demo.exe\nPF uninstall.exe\n", "remove-demo.exe"},
      // A copy deeper in the tree is not the one the installer registered.
      {"PF bin\nPF bin/uninstall.exe\n", ""},
      // The same name with other bytes, a listed folder, a missing file.
      {"PF other.exe\nPF bin\nPF gone.exe\n", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    makeFolder(dir / "bin");
    writeFile(dir / "bin/uninstall.exe", program);
    writeFile(dir / "readme.txt", "read me");
    writeFile(dir / "other.exe", "MZ another program");
    writeFile(dir / "remove-demo.exe", program);
    writeFile(dir / "uninstall.info", std::string("VERSION-1\nPRODUCT Demo\n") + c.lines);
    if (std::string(c.lines).find("PF uninstall.exe") != std::string::npos) {
      writeFile(dir / "uninstall.exe", program);
    }
    NoRegistry registry;
    Uninstaller uninstaller(dir.path().c_str(), registry);
    uninstaller.readManifest();
    const TextCopy found = registeredCopy(uninstaller, dir.path().c_str(), toBytes(program));
    const std::string expected = *c.expected ? dir / c.expected : "";
    EXPECT_EQ(found.c_str(), expected) << c.lines;
  }
}

}  // namespace
