// Win32 only: the install procedure on the real machine.
#pragma once

#include "common/platform/win32/scoped_handle.h"
#include "installer/install_procedure.h"
#include "installer/win32/uninstall_registration.h"

// The program's own "IPRT" resources, the shell folders, the registry (the
// machine's part, then the user's), the shell link and the plug-in.
class Win32InstallHost final : public InstallHost {
 public:
  std::vector<PackResource> findPacks() override;
  const std::uint8_t* packBytes(const PackResource& pack) override;
  Utf8Text shellDestination(int folderId, const char* name) override;
  Utf8Text temporaryDestination(const char* name) override;
  // Administrators and SYSTEM only when this process's token is elevated
  // or holds Administrators (temporaryFolderAccess); held until removal.
  bool createTemporaryFolder(const char* path) override;
  void removeTemporaryFolder(const char* path) override;
  bool registerUninstall(RegistryRoot root, InstallContext& context, UninstallManifest& manifest,
                         std::uint32_t estimatedKiB) override;
  void restoreRegistration(RegistryRoot root, InstallContext& context) override;
  void removeOtherRegistration(RegistryRoot root, InstallContext& context) override;
  void createShortcut(InstallContext& context, UninstallManifest& manifest) override;
  void runPostInstallPlugin(const char* temporaryFolder) override;

 private:
  ScopedKernelHandle temporaryFolder_;  // held from its creation to its removal
  RegistrationBackup registration_;     // what the last registerUninstall found
};

// The procedure as the entry calls it: COM initialised (apartment model)
// on this thread for its whole length, success or failure, then
// runInstall with a Win32InstallHost.
int runInstall(InstallContext& context);
