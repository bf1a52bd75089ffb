// Win32 only: registry, path combining.
#include "installer/win32/uninstall_registration.h"

#include "common/log.h"
#include "common/platform/win32/combine_path.h"
#include "installer/uninstall_values.h"
#include "installer/win32/registry_key.h"

#include <vector>

namespace {

HKEY rootKey(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const char* rootName(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU";
}

}  // namespace

void RegistrationBackup::save(RegistryRoot root, const WideChar* keyPath,
                              const std::vector<RegistryValue>& values) {
  // All state from an earlier save is replaced before the key is opened, so values of two roots
  // never mix in one backup.
  saved_ = true;
  root_ = root;
  keyPath_.assign(keyPath);
  keyExisted_ = false;
  values_.clear();
  HKEY opened = nullptr;
  if (RegOpenKeyExW(rootKey(root), keyPath, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return;
  const ScopedRegistryKey key(opened);
  keyExisted_ = true;
  // Only the names are used from this list; the new texts and numbers play no part in the backup.
  for (const RegistryValue& value : values) {
    Saved saved{toWide(value.name), false, REG_NONE, {}};
    DWORD size = 0;
    // The first query has no buffer and only asks for the size, the second fetches the bytes. The
    // type is kept as found, so even a value of an unexpected type can go back unchanged.
    if (RegQueryValueExW(key.get(), saved.name.c_str(), nullptr, &saved.type, nullptr, &size) ==
        ERROR_SUCCESS) {
      saved.data.resize(size);
      saved.present = RegQueryValueExW(key.get(), saved.name.c_str(), nullptr, &saved.type,
                                       saved.data.data(), &size) == ERROR_SUCCESS;
      saved.data.resize(size);
    }
    // Absent values are stored too: restore needs their names to delete what the installation
    // added.
    values_.push_back(std::move(saved));
  }
}

void RegistrationBackup::restore(RegistryRoot root) const {
  // A backup from one root must not be applied to the other, where the key may belong to another
  // installation.
  if (!saved_ || root != root_) return;
  if (!keyExisted_) {
    Log::write("LOG", "Removing the registration this installation made under %s\n",
               rootName(root));
    // RegDeleteKeyW deletes only a key without subkeys.
    RegDeleteKeyW(rootKey(root), keyPath_.c_str());
    return;
  }
  Log::write("LOG", "Putting back the earlier registration under %s\n", rootName(root));
  HKEY opened = nullptr;
  if (RegOpenKeyExW(rootKey(root), keyPath_.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
    return;
  const ScopedRegistryKey key(opened);
  // Only the values that a registration writes are touched; others under the key stay as they are.
  for (const Saved& value : values_) {
    if (value.present) {
      RegSetValueExW(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                     static_cast<DWORD>(value.data.size()));
    } else {
      RegDeleteValueW(key.get(), value.name.c_str());
    }
  }
}

WideText uninstallKeyPath(const char* productGuid) {
  WideText path;
  if (productGuid == nullptr) return path;
  const WideText guid = toWide(productGuid);
  // Without this check an empty GUID could yield the parent key, which holds the entries of all
  // installed programs, and callers write to and delete the path they get.
  if (guid.empty()) return path;
  combinePath(path, toWide(kUninstallKeyParent).c_str(), guid.c_str());
  return path;
}

bool registerUninstall(RegistryRoot root, const InstallSettings& settings, InstallContext& context,
                       UninstallManifest& manifest, std::uint32_t estimatedKiB,
                       RegistrationBackup* before) {
  // The key path and all values are formed before the registry is touched, so a missing GUID or an
  // overlong path leaves both the registry and the backup unchanged.
  const WideText keyPath = uninstallKeyPath(settings.productGUID);
  if (keyPath.empty()) return false;
  SYSTEMTIME today{};
  GetLocalTime(&today);  // InstallDate is the user's calendar day
  const ShortText date = installDateText(today.wYear, today.wMonth, today.wDay);
  std::vector<RegistryValue> values;
  if (!uninstallValues(settings, context.installPath(), estimatedKiB, date.c_str(), values))
    return false;
  // This must come before RegistryKey is constructed, since that creates a missing key. Saved
  // later, a new key would look like an earlier one, and restore would leave it behind emptied
  // instead of deleting it.
  if (before != nullptr) before->save(root, keyPath.c_str(), values);
  bool result = false;
  try {
    RegistryKey key(rootKey(root), keyPath.c_str());
    for (const RegistryValue& value : values) {
      const WideText name = toWide(value.name);
      if (value.type == RegistryValue::kText) {
        key.setText(name.c_str(), value.text);
      } else {
        key.setNumber(name.c_str(), value.number);
      }
    }
    // Set before the manifest is dealt with: the key now exists, so the registration counts even
    // if its line is empty or adding it throws.
    result = true;
    const Utf8Text line = registrationManifestValue(root, keyPath.c_str());
    Log::write("LOG", "Registered for removal: %s\n", line.c_str());
    if (!line.empty()) manifest.addLine(ManifestKey::kRegistryKey, line.c_str());
  } catch (...) {
    // The key could not be made (logged by RegistryKey); the result stands.
  }
  return result;
}

void removeOtherRegistration(RegistryRoot registered, const InstallSettings& settings,
                             const char* installPath) {
  const WideText keyPath = uninstallKeyPath(settings.productGUID);
  if (keyPath.empty()) return;
  const RegistryRoot other = registered == RegistryRoot::LocalMachine ? RegistryRoot::CurrentUser
                                                                      : RegistryRoot::LocalMachine;
  // Filled with zeros so that a value stored without a terminator still ends properly after it is
  // read.
  WideChar location[WideText::kCapacity] = {};
  {
    // The block closes this handle before the key is deleted further down.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootKey(other), keyPath.c_str(), 0, KEY_QUERY_VALUE, &opened) !=
        ERROR_SUCCESS)
      return;
    const ScopedRegistryKey key(opened);
    DWORD type = REG_NONE;
    // One unit short of the buffer: what is read stays terminated.
    DWORD size = sizeof location - sizeof(WideChar);
    // A missing value, one of another type or one too long for the buffer ends as the empty text,
    // which matches no folder, so that key is kept. An expandable text is compared as stored, with
    // its variables not replaced.
    if (RegQueryValueExW(key.get(), L"InstallLocation", nullptr, &type,
                         reinterpret_cast<BYTE*>(location), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      location[0] = 0;
  }
  const Utf8Text named = toUtf8(location);
  // Both roots use the same GUID, so the key alone does not tell whose registration it is; the
  // folder decides.
  if (!namesInstallFolder(named.c_str(), installPath)) {
    Log::write("LOG", "Leaving the registration under %s alone: it names another folder (%s)\n",
               rootName(other), named.c_str());
    return;
  }
  Log::write("LOG", "Removing the earlier registration of this folder under %s\n",
             rootName(other));
  // Best effort: the result is not checked, and the log line above is written before the attempt.
  RegDeleteKeyW(rootKey(other), keyPath.c_str());
}
