// The product description, loaded from "install.properties" in the current
// folder. Text fields point into the record's own store and live exactly as
// long as the record; a field is null when its key is absent from the root
// section (the keys before the first "[section]").
#pragma once

#include "common/exception.h"
#include "common/property.h"

#include <cstdint>

class InstallSettings {
 public:
  struct error : zet::exception {};

  // Loads "install.properties". The file primitives' errors (a missing file
  // raises FileHandle::open_error, an empty one
  // FileMapping::zero_sized_file_error) leave the constructor unchanged.
  InstallSettings();
  // Loads the named file instead (tools and tests).
  explicit InstallSettings(const char* fileName);
  InstallSettings(const InstallSettings&) = delete;
  InstallSettings& operator=(const InstallSettings&) = delete;

  const char* companyName = nullptr;
  const char* companyDisplayName = nullptr;
  const char* productName = nullptr;
  const char* productDisplayName = nullptr;
  const char* productGUID = nullptr;  // also names the setup pipe
  const char* mainExe = nullptr;
  const char* uninstallExe = nullptr;
  const char* displayVersion = nullptr;
  const char* postInstallExe = nullptr;
  std::int32_t versionMajor = 0;  // atoi of the value; 0 when absent
  std::int32_t versionMinor = 0;

 private:
  Property property_;
};
