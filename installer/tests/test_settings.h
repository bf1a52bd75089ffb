// A product description written to a test's own folder and loaded from it.
#pragma once

#include "common/install_settings.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <string>

// The properties of the tests' sample product, one "key = value" a line.
inline std::string sampleProperties() {
  return "companyName = ZetTest\n"
         "companyDisplayName = Zet Test Company\n"
         "productName = ZetTool\n"
         "productDisplayName = Zet Tool\n"
         "productGUID = {0D2F6C1A-5E47-4B1B-9C3E-7A8B9C0D1E2F}\n"
         "displayVersion = 2.5.1\n"
         "versionMajor = 2\n"
         "versionMinor = 5\n"
         "mainExe = bin\\tool.exe\n"
         "uninstallExe = uninstall.exe\n";
}

// Writes properties as dir/name and loads them.
inline std::unique_ptr<InstallSettings> loadSettings(
    const TempDir& dir, const std::string& properties,
    const std::string& name = "install.properties") {
  writeFile(dir / name, properties);
  return std::make_unique<InstallSettings>((dir / name).c_str());
}
