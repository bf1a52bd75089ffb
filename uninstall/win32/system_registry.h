// Win32 only: the registry key deleter over the system's registry.
#pragma once

#include "uninstall/registry_key_deleter.h"

class SystemRegistry final : public RegistryKeyDeleter {
 public:
  // RegDeleteKeyW under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; the result
  // is ignored (a key with sub-keys, a missing or refused key stays).
  void deleteKey(Root root, const WideChar* path) override;
};
