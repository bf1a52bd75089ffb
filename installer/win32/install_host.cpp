// Win32 only: resources, shell folders, COM; registry, shortcut and plug-in
// through their own files.
#include "installer/win32/install_host.h"

#include "common/log.h"
#include "common/platform/paths.h"
#include "common/platform/win32/com.h"
#include "common/platform/win32/combine_path.h"
#include "installer/win32/desktop_shortcut.h"
#include "installer/win32/post_install_plugin.h"
#include "installer/win32/temporary_folder.h"
#include "installer/win32/uninstall_registration.h"

#include <algorithm>

namespace {

// The system calls this for each resource name; param carries the address of the vector in
// findPacks. Returning TRUE continues the enumeration, so a skipped name does not hide the packs
// after it.
BOOL CALLBACK collectPack(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  if (!IS_INTRESOURCE(name)) return TRUE;  // string names are not payload packs
  // For a numbered resource the pointer value itself is the id and must not be read as text.
  const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  Log::write("LOG", "Found PACK resource %d\n", id);
  PackResource pack;
  HRSRC resource = FindResourceW(module, name, type);
  pack.handle = resource;
  // A resource that cannot be found is still listed, with a null handle and size 0; packBytes then
  // answers null for it.
  pack.size = resource ? SizeofResource(module, resource) : 0;
  pack.id = id;
  reinterpret_cast<std::vector<PackResource>*>(param)->push_back(pack);
  return TRUE;
}

// Each failure ends in an empty text. An unknown folder must not leave the bare name as the path,
// since that would mean the current folder.
Utf8Text joined(const WideText& folder, const char* name) {
  WideText path;
  if (folder.empty() || !combinePath(path, folder.c_str(), toWide(name).c_str())) return Utf8Text();
  return toUtf8(path.c_str());
}

}  // namespace

std::vector<PackResource> Win32InstallHost::findPacks() {
  std::vector<PackResource> packs;
  // Fails when there is no "IPRT" resource at all: an empty payload.
  EnumResourceNamesW(nullptr, L"IPRT", collectPack, reinterpret_cast<LONG_PTR>(&packs));
  // The order of enumeration is not relied on. Ids are compared as numbers, so 2 comes before 10,
  // and equal ids keep the order in which they were found.
  std::stable_sort(packs.begin(), packs.end(),
                   [](const PackResource& a, const PackResource& b) { return a.id < b.id; });
  return packs;
}

const std::uint8_t* Win32InstallHost::packBytes(const PackResource& pack) {
  // The handle is the one collectPack stored. It belongs to the program's own module, hence the
  // null module below, as in findPacks.
  HRSRC resource = static_cast<HRSRC>(const_cast<void*>(pack.handle));
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(nullptr, resource);
  if (loaded == nullptr) return nullptr;
  // The bytes are part of the loaded program image: they are read-only, stay valid while it runs
  // and must not be freed by the caller.
  return static_cast<const std::uint8_t*>(LockResource(loaded));
}

Utf8Text Win32InstallHost::shellDestination(int folderId, const char* name) {
  return joined(shellFolder(folderId), name);
}

Utf8Text Win32InstallHost::temporaryDestination(const char* name) {
  return joined(temporaryFolder(), name);
}

bool Win32InstallHost::createTemporaryFolder(const char* path) {
  const WideText folder = toWide(path);
  if (folder.empty()) return false;
  // The handle is kept in the member, not just tested, because the folder is protected from
  // removal and renaming only while it is open.
  temporaryFolder_ = createHeldFolder(folder.c_str(), temporaryFolderAccess(processTokenRights()));
  return static_cast<bool>(temporaryFolder_);
}

void Win32InstallHost::removeTemporaryFolder(const char* path) {
  // The handle must be closed first: it does not share deletion, so removeTree could not remove
  // the folder while it is open.
  temporaryFolder_.reset(nullptr);
  removeTree(path);
}

bool Win32InstallHost::registerUninstall(RegistryRoot root, InstallContext& context,
                                         UninstallManifest& manifest, std::uint32_t estimatedKiB) {
  // The leading :: is needed, since the plain name would find this method. Each call hands over
  // the same backup, so a second attempt under another root replaces what the first one saved.
  return ::registerUninstall(root, context.settings, context, manifest, estimatedKiB,
                             &registration_);
}

void Win32InstallHost::restoreRegistration(RegistryRoot root, InstallContext&) {
  // Has an effect only when root is the one the last backup was taken under.
  registration_.restore(root);
}

void Win32InstallHost::removeOtherRegistration(RegistryRoot root, InstallContext& context) {
  ::removeOtherRegistration(root, context.settings, context.installPath());
}

void Win32InstallHost::createShortcut(InstallContext& context, UninstallManifest& manifest) {
  ::createShortcut(context, manifest);
}

void Win32InstallHost::runPostInstallPlugin(const char* temporaryFolder) {
  ::runPostInstallPlugin(temporaryFolder);
}

int runInstall(InstallContext& context) {
  // Declared before the host so that it is destroyed after it: COM is still initialised while the
  // host's members are released.
  const ScopedComInitializer com;
  Win32InstallHost host;
  return runInstall(context, host);
}
