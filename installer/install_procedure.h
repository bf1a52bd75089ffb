// The install procedure: unpack every payload pack to its destination,
// then copy the uninstaller, register, make the shortcut, run the plug-in,
// write the manifest, remove the temporary folder and report 100.
//
// Payload resource ids and their destinations:
//   1 install folder, 32-bit build only    2 install folder, 64-bit only
//   3 install folder                       4 common application data/<name>
//   5 local application data/<name>        6 temporary folder/<name>, not
//   7 documents/<name>                       recorded, not counted
//   any other: the procedure stops with 4
#pragma once

#include "common/text.h"
#include "installer/install_context.h"
#include "installer/uninstall_manifest.h"
#include "installer/uninstall_values.h"  // RegistryRoot

#include <cstdint>
#include <vector>

// One payload pack among the program's resources.
struct PackResource {
  const void* handle = nullptr;  // the platform's resource handle
  std::uint32_t size = 0;        // bytes
  int id = 0;                    // 1 to 65535
};

enum PackId : int {
  kPackProgram32 = 1,
  kPackProgram64 = 2,
  kPackProgram = 3,
  kPackCommonData = 4,
  kPackLocalData = 5,
  kPackTemporary = 6,
  kPackDocuments = 7,
};

// Results of runInstall. Values are a wire format between the procedure
// and the entry.
enum InstallResult : int {
  kInstalled = 0,
  kInstallWriteFailed = 1,   // from the unpacker, or no usable destination
  kInstallSizeMismatch = 2,  // from the unpacker
  kInstallCrcMismatch = 3,   // from the unpacker
  kInstallUnknownPack = 4,   // a resource id outside 1 to 7
};

// What the procedure needs from the platform: the payload, the folders, the
// registry, the shell link and the plug-in. Win32 implements it for the
// program; tests implement it with folders and records of their own.
class InstallHost {
 public:
  // Every "IPRT" resource with an integer id, ascending id; each is logged
  // as "Found PACK resource %d\n" on "LOG".
  virtual std::vector<PackResource> findPacks() = 0;
  // The pack's bytes (size bytes), or null when they cannot be loaded.
  virtual const std::uint8_t* packBytes(const PackResource& pack) = 0;
  // The shell folder (a ShellFolderId) joined with name by the platform's
  // path joining, as UTF-8; empty when it cannot be formed.
  virtual Utf8Text shellDestination(int folderId, const char* name) = 0;
  // The user's temporary-files folder joined with name, as UTF-8.
  virtual Utf8Text temporaryDestination(const char* name) = 0;
  // Creates the temporary folder anew: false when it is there already (made
  // again by someone else after its removal) or cannot be made. The plug-in
  // is loaded from it, so when the program runs as an administrator only
  // Administrators and SYSTEM get access to it and to what is put in it;
  // and it is held so that it cannot be moved away and replaced until
  // removeTemporaryFolder.
  virtual bool createTemporaryFolder(const char* path) = 0;
  // Lets go of the folder made by createTemporaryFolder and removes it with
  // everything in it (best effort).
  virtual void removeTemporaryFolder(const char* path) = 0;
  // The uninstall registration under root with the estimated size in KiB;
  // true when the key was made and its values written. What the key held
  // before (an earlier version's values) is read first and kept for
  // restoreRegistration.
  virtual bool registerUninstall(RegistryRoot root, InstallContext& context,
                                 UninstallManifest& manifest, std::uint32_t estimatedKiB) = 0;
  // Puts the key under root back as the last registerUninstall under it
  // found it (best effort): deleted when there was none, else every value
  // it wrote back to what it was (removed when it was absent). A failed
  // installation leaves no registration, or the earlier version's as it was.
  virtual void restoreRegistration(RegistryRoot root, InstallContext& context) = 0;
  // After a successful installation registered under root: deletes the
  // product's key under the other root when its InstallLocation names this
  // install folder (an earlier installation of the same product into it,
  // which would else be listed twice, its removal pointing at this one). A
  // key that names another folder is another installation's and stays.
  virtual void removeOtherRegistration(RegistryRoot root, InstallContext& context) = 0;
  // The desktop shortcut (best effort, recorded when saved).
  virtual void createShortcut(InstallContext& context, UninstallManifest& manifest) = 0;
  // Loads "install-plugin.dll" from the temporary folder and calls its
  // "postInstall" once; skipped without a word when either is missing.
  // Called only with a folder that createTemporaryFolder made in this run.
  virtual void runPostInstallPlugin(const char* temporaryFolder) = 0;

 protected:
  ~InstallHost() = default;
};

// Sum of every resource's size, skipped packs included.
std::uint32_t totalPackBytes(const std::vector<PackResource>& packs);
// Sum of the sizes of the packs unpacked into a recorded destination for
// that bitness (ids 1 or 2 as chosen, 3, 4, 5, 7). Shifted right by 10 it
// is the registration's EstimatedSize.
std::uint32_t estimatedPackBytes(const std::vector<PackResource>& packs, bool is64);

// Runs the procedure in its order; returns an InstallResult (the first
// failure stops everything after it). When the payload has a temporary pack
// and its folder cannot be made anew, nothing is unpacked and the result
// is kInstallWriteFailed. Errors raised by the manifest file
// (and any other exception) leave it for the entry.
//
// Before it returns a failure, or lets an exception go, it takes back what
// the attempt made (install_journal.h), puts the registration back as it
// found it and removes its temporary folder; a fresh install also takes
// back its shortcut. An upgrade that fails keeps the earlier version's
// manifest and registration; its shortcut, when the failure came after it,
// now carries the new values. A successful one that registered under the
// other root than the earlier version removes that registration.
int runInstall(InstallContext& context, InstallHost& host);
