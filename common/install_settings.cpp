/*
 * Parses the file into property_ once, then points the text fields at values in its root section
 * without copying them, so they depend on property_ staying as loaded.
 */
#include "common/install_settings.h"

#include <cstdlib>

InstallSettings::InstallSettings() : InstallSettings("install.properties") {}

InstallSettings::InstallSettings(const char* fileName) {
  property_.load(fileName);
  const Property::Section& root = property_.section(nullptr);
  productName = root.get("productName");
  productDisplayName = root.get("productDisplayName");
  productGUID = root.get("productGUID");
  companyName = root.get("companyName");
  companyDisplayName = root.get("companyDisplayName");
  displayVersion = root.get("displayVersion");
  mainExe = root.get("mainExe");
  uninstallExe = root.get("uninstallExe");
  postInstallExe = root.get("postInstallExe");
  // The test keeps null from atoi and leaves the default 0; "12b" gives 12, and "b" gives 0, just
  // like an absent key.
  if (const char* major = root.get("versionMajor")) versionMajor = std::atoi(major);
  if (const char* minor = root.get("versionMinor")) versionMinor = std::atoi(minor);
}
