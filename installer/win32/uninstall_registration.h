// Win32 only: the product's entry in the system's list of installed programs.
#pragma once

#include "installer/install_context.h"
#include "installer/uninstall_values.h"
#include "installer/uninstall_manifest.h"

#include <cstdint>

// The key "SOFTWARE\...\Uninstall\<productGUID>" joined by the platform's
// path joining; empty when the GUID is absent, empty or too long.
WideText uninstallKeyPath(const char* productGuid);

// Creates or opens the product's key under root, writes the thirteen values
// and records "RK HKLM <key>" or "RK HKCU <key>" in the manifest. Returns
// false, recording nothing, when there is no GUID, a path value would not
// fit, or the key cannot be made; failed value writes do not count.
bool registerUninstall(RegistryRoot root, const InstallSettings& settings, InstallContext& context,
                       UninstallManifest& manifest, std::uint32_t estimatedKiB);
