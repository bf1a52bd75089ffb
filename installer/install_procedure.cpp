#include "installer/install_procedure.h"

#include "common/log.h"
#include "common/platform/paths.h"
#include "installer/install_journal.h"
#include "installer/progress_monitor.h"
#include "pack/packer.h"

#include <string>

namespace {

// Whether a pack of this id is unpacked for the chosen bitness.
bool wanted(int id, bool is64) {
  if (id == kPackProgram32) return !is64;
  if (id == kPackProgram64) return is64;
  return true;
}

bool recorded(int id) { return id != kPackTemporary; }

bool knownPack(int id) { return id >= kPackProgram32 && id <= kPackDocuments; }

bool hasTemporaryPack(const std::vector<PackResource>& packs) {
  for (const PackResource& pack : packs) {
    if (pack.id == kPackTemporary) return true;
  }
  return false;
}

// The destinations of one run, formed before the first pack.
struct Destinations {
  Utf8Text temporary;
  Utf8Text commonData;
  Utf8Text localData;
  Utf8Text documents;
};

const char* destinationFor(int id, const InstallContext& context, const Destinations& folders) {
  switch (id) {
    case kPackProgram32:
    case kPackProgram64:
    case kPackProgram: return context.installPath();
    case kPackCommonData: return folders.commonData.c_str();
    case kPackLocalData: return folders.localData.c_str();
    case kPackTemporary: return folders.temporary.c_str();
    case kPackDocuments: return folders.documents.c_str();
    default: return "";
  }
}

const char* describeUnpackResult(int result) {
  switch (result) {
    case kInstallWriteFailed: return "a file could not be written";
    case kInstallSizeMismatch: return "a file does not have its recorded size (a damaged payload)";
    case kInstallCrcMismatch: return "a file does not match its checksum (a damaged payload)";
    default: return "the payload could not be unpacked";
  }
}

// Unpacks one pack with a fresh unpacker. Recording is off for the
// temporary pack only.
int unpackOne(const PackResource& pack, const std::uint8_t* bytes, const char* destination,
              UninstallManifest& manifest, ProgressMonitor& monitor) {
  Log::write("LOG", "Unpacking pack %d into %s\n", pack.id, destination);
  Packer packer;
  packer.setDestination(destination);
  monitor.startPack();
  manifest.setRecording(recorded(pack.id));
  const int result = packer.unpack(&monitor, pack.size, bytes);
  manifest.setRecording(true);
  if (result != kInstalled) {
    Log::write("ERR", "Pack %d failed at %s: %s\n", pack.id, packer.failedPath(),
               describeUnpackResult(result));
  }
  return result;
}

// What the completion made that the journal does not name.
struct Completion {
  bool registered = false;
  RegistryRoot root = RegistryRoot::LocalMachine;
  std::string shortcut;  // as recorded, "/" separators
};

// The line the shortcut added to the manifest, if it added one.
std::string shortcutLine(const UninstallManifest& manifest, std::size_t linesBefore) {
  const std::vector<TextCopy>& lines = manifest.lines();
  if (lines.size() <= linesBefore) return std::string();
  const std::string line = lines.back().c_str();
  const std::string prefix = std::string(ManifestKey::kAbsolute) + ' ';
  if (line.compare(0, prefix.size(), prefix) != 0 || line.size() <= prefix.size() + 1)
    return std::string();
  return line.substr(prefix.size(), line.size() - prefix.size() - 1);
}

// Everything from the first pack to the written manifest, each creation
// noted in the journal first, so that a failure can take it back.
int installPayload(InstallContext& context, InstallHost& host,
                   const std::vector<PackResource>& packs, const Destinations& folders,
                   bool temporaryMade, UninstallManifest& manifest, ProgressMonitor& monitor,
                   InstallJournal& journal, Completion& done) {
  const InstallSettings& settings = context.settings;
  std::uint32_t estimatedBytes = 0;
  for (const PackResource& pack : packs) {
    if (!knownPack(pack.id)) {
      Log::write("ERR", "Unknown resource type found\n");
      return kInstallUnknownPack;
    }
    if (!wanted(pack.id, context.is64)) continue;
    const char* destination = destinationFor(pack.id, context, folders);
    if (*destination == 0) {
      // An empty destination would unpack relative to the current folder.
      Log::write("ERR", "No destination folder for resource %d\n", pack.id);
      return kInstallWriteFailed;
    }
    // A pack whose bytes cannot be loaded counts as unpacked, nothing written.
    const std::uint8_t* bytes = host.packBytes(pack);
    if (bytes != nullptr) {
      if (recorded(pack.id)) journal.beforePack(destination, bytes, pack.size);
      const int result = unpackOne(pack, bytes, destination, manifest, monitor);
      if (result != kInstalled) return result;
    }
    if (recorded(pack.id)) estimatedBytes += pack.size;
  }

  if (settings.uninstallExe != nullptr && *settings.uninstallExe != 0 &&
      fileExists(settings.uninstallExe)) {
    journal.beforeFile(context.installPath(), settings.uninstallExe);
  }
  copyUninstaller(context.installPath(), settings, manifest);

  const std::uint32_t estimatedKiB = estimatedBytes >> 10;
  if (host.registerUninstall(RegistryRoot::LocalMachine, context, manifest, estimatedKiB)) {
    done.registered = true;
  } else if (host.registerUninstall(RegistryRoot::CurrentUser, context, manifest, estimatedKiB)) {
    done.registered = true;
    done.root = RegistryRoot::CurrentUser;
  } else {
    Log::write("ERR", "Unable to create install registry settings.\n");
  }

  if (context.createDesktopShortcut) {
    const std::size_t linesBefore = manifest.lines().size();
    host.createShortcut(context, manifest);
    done.shortcut = shortcutLine(manifest, linesBefore);
  }

  if (temporaryMade) host.runPostInstallPlugin(folders.temporary.c_str());

  manifest.writeUninstallInfo(context.installPath());
  return kInstalled;
}

}  // namespace

std::uint32_t totalPackBytes(const std::vector<PackResource>& packs) {
  std::uint32_t total = 0;
  for (const PackResource& pack : packs) total += pack.size;
  return total;
}

std::uint32_t estimatedPackBytes(const std::vector<PackResource>& packs, bool is64) {
  std::uint32_t estimated = 0;
  for (const PackResource& pack : packs) {
    if (knownPack(pack.id) && wanted(pack.id, is64) && recorded(pack.id)) estimated += pack.size;
  }
  return estimated;
}

int runInstall(InstallContext& context, InstallHost& host) {
  const InstallSettings& settings = context.settings;
  const std::vector<PackResource> packs = host.findPacks();
  const std::uint32_t totalBytes = totalPackBytes(packs);

  UninstallManifest manifest(settings, context.installPath());
  manifest.addLine(ManifestKey::kGuid, settings.productGUID);
  manifest.addLine(ManifestKey::kProduct, settings.productName);
  manifest.addLine(ManifestKey::kName, settings.productDisplayName);

  ProgressMonitor monitor(manifest, context, totalBytes);

  Log::write("LOG", "Installing %s into %s\n", orEmpty(settings.productDisplayName),
             context.installPath());
  const char* productName = orEmpty(settings.productName);
  Destinations folders;
  folders.temporary = host.temporaryDestination(productName);
  folders.commonData = host.shellDestination(kShellFolderCommonAppData, productName);
  folders.localData = host.shellDestination(kShellFolderLocalAppData, productName);
  folders.documents = host.shellDestination(kShellFolderDocuments, productName);
  InstallJournal journal(settings, manifest, context.installPath());
  // A left-over of an earlier run that failed.
  if (!folders.temporary.empty()) removeTree(folders.temporary.c_str());
  // The plug-in is loaded from this folder, so it must be one this run
  // made, never one found there: made before the first pack, so that a
  // failure leaves the machine untouched.
  bool temporaryMade = false;
  if (!folders.temporary.empty() && hasTemporaryPack(packs)) {
    if (!host.createTemporaryFolder(folders.temporary.c_str())) {
      Log::write("ERR", "Unable to create the temporary folder %s\n", folders.temporary.c_str());
      return kInstallWriteFailed;
    }
    temporaryMade = true;
  }

  // From here on whatever stops the run, a failure or an exception (an
  // allocation that fails included), takes back what the run made.
  int result = kInstallWriteFailed;
  Completion done;
  try {
    if (journal.begin(monitor)) {
      result = installPayload(context, host, packs, folders, temporaryMade, manifest, monitor,
                              journal, done);
    }
  } catch (...) {
    Log::write("ERR", "The installation stopped on an unexpected error\n");
    journal.rollBack();
    // A registration with this attempt's values would lead to a product
    // that is not there, or name the earlier version as the new one.
    if (done.registered) host.restoreRegistration(done.root, context);
    // Nothing earlier to point at: a shortcut left now would too.
    if (!journal.upgrading() && !done.shortcut.empty()) deleteFileUtf8(done.shortcut.c_str());
    if (temporaryMade) host.removeTemporaryFolder(folders.temporary.c_str());
    throw;
  }
  if (result != kInstalled) {
    // What this attempt made goes; what it replaced stays replaced.
    journal.rollBack();
    if (done.registered) host.restoreRegistration(done.root, context);
    if (temporaryMade) host.removeTemporaryFolder(folders.temporary.c_str());
    return result;
  }
  journal.finish();
  if (done.registered) host.removeOtherRegistration(done.root, context);

  if (temporaryMade) host.removeTemporaryFolder(folders.temporary.c_str());

  context.reportProgress(100);
  return kInstalled;
}
