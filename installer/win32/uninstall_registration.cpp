// Win32 only: registry, path combining.
#include "installer/win32/uninstall_registration.h"

#include "common/log.h"
#include "common/platform/win32/combine_path.h"
#include "installer/uninstall_values.h"
#include "installer/win32/registry_key.h"

#include <vector>

WideText uninstallKeyPath(const char* productGuid) {
  WideText path;
  if (productGuid == nullptr) return path;
  const WideText guid = toWide(productGuid);
  if (guid.empty()) return path;
  combinePath(path, toWide(kUninstallKeyParent).c_str(), guid.c_str());
  return path;
}

bool registerUninstall(RegistryRoot root, const InstallSettings& settings, InstallContext& context,
                       UninstallManifest& manifest, std::uint32_t estimatedKiB) {
  const WideText keyPath = uninstallKeyPath(settings.productGUID);
  if (keyPath.empty()) return false;
  SYSTEMTIME today{};
  GetLocalTime(&today);  // InstallDate is the user's calendar day
  const ShortText date = installDateText(today.wYear, today.wMonth, today.wDay);
  std::vector<RegistryValue> values;
  if (!uninstallValues(settings, context.installPath(), estimatedKiB, date.c_str(), values))
    return false;
  bool result = false;
  try {
    RegistryKey key(root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                    keyPath.c_str());
    for (const RegistryValue& value : values) {
      const WideText name = toWide(value.name);
      if (value.type == RegistryValue::kText) {
        key.setText(name.c_str(), value.text);
      } else {
        key.setNumber(name.c_str(), value.number);
      }
    }
    result = true;
    const Utf8Text line = registrationManifestValue(root, keyPath.c_str());
    Log::write("LOG", "Registered for removal: %s\n", line.c_str());
    if (!line.empty()) manifest.addLine(ManifestKey::kRegistryKey, line.c_str());
  } catch (...) {
    // The key could not be made (logged by RegistryKey); the result stands.
  }
  return result;
}
