// The one registry operation the uninstaller needs, behind an interface so
// that the order and the root-token rules can be checked without a registry.
#pragma once

#include "platform_types.h"

class RegistryKeyDeleter {
 public:
  enum class Root { kCurrentUser, kLocalMachine };

  virtual ~RegistryKeyDeleter() = default;
  // Deletes the key (path with backslashes, UTF-16) with its values under
  // the root. A key that has sub-keys, is missing or is refused stays; the
  // result is not reported, as no caller acts on it.
  virtual void deleteKey(Root root, const WideChar* path) = 0;
};
