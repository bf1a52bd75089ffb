// Win32 only: the product's entry in the system's list of installed programs.
#pragma once

#include "common/platform/win32/windows_api.h"
#include "installer/install_context.h"
#include "installer/uninstall_values.h"
#include "installer/uninstall_manifest.h"

#include <cstdint>
#include <vector>

// The key "SOFTWARE\...\Uninstall\<productGUID>" joined by the platform's
// path joining; empty when the GUID is absent, empty or too long.
WideText uninstallKeyPath(const char* productGuid);

// What a product's key under one root held of the values a registration
// writes, read before they are written, so that a failed installation can
// put the key back as it was.
class RegistrationBackup {
 public:
  // Reads whether the key is there and each of the values as it is (absent,
  // or its type and bytes); the key is only opened for reading.
  void save(RegistryRoot root, const WideChar* keyPath, const std::vector<RegistryValue>& values);
  // Puts back what save read, best effort: deletes the key when it was not
  // there, else writes each value back and deletes those that were absent.
  // Nothing when nothing was saved under root.
  void restore(RegistryRoot root) const;

 private:
  struct Saved {
    WideText name;
    bool present;
    DWORD type;
    std::vector<BYTE> data;
  };
  bool saved_ = false;
  RegistryRoot root_ = RegistryRoot::LocalMachine;
  WideText keyPath_;
  bool keyExisted_ = false;
  std::vector<Saved> values_;
};

// Creates or opens the product's key under root, writes the thirteen values
// and records "RK HKLM <key>" or "RK HKCU <key>" in the manifest. Returns
// false, recording nothing, when there is no GUID, a path value would not
// fit, or the key cannot be made; failed value writes do not count. When
// before is given, what the key held is saved there first.
bool registerUninstall(RegistryRoot root, const InstallSettings& settings, InstallContext& context,
                       UninstallManifest& manifest, std::uint32_t estimatedKiB,
                       RegistrationBackup* before = nullptr);

// Deletes the product's key under the root other than registered when its
// InstallLocation names installPath (namesInstallFolder), with a line on
// "LOG"; a key that names another folder is left alone.
void removeOtherRegistration(RegistryRoot registered, const InstallSettings& settings,
                             const char* installPath);
