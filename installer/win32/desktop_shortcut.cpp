// Win32 only: COM shell link, shell folders, path combining.
#include "installer/win32/desktop_shortcut.h"

#include "common/log.h"
#include "common/platform/paths.h"
#include "common/platform/win32/com.h"
#include "common/platform/win32/combine_path.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {

using LinkText = FixedText<char, WideText::kCapacity>;  // 259 bytes

}  // namespace

// Everything up to Save happens in memory, so each earlier return leaves the desktop untouched.
// The manifest entry comes last, so that only a shortcut that was really saved is recorded.
void createShortcut(InstallContext& context, UninstallManifest& manifest) {
  const InstallSettings& settings = context.settings;
  const WideText desktop = shellFolder(kShellFolderDesktop);
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, 0x17, IID_IShellLinkW, link.receiveVoid())))
    return;

  LinkText target;
  LinkText fileName;
  if (!concatenate(target, {context.installPath(), "\\", orEmpty(settings.mainExe)}) ||
      !concatenate(fileName, {orEmpty(settings.productDisplayName), ".lnk"})) {
    return;
  }
  // Unlike the target and the file name, the description is only shown to the user, so it may be
  // cut to fit.
  const WideText description =
      formatWide<WideText::kCapacity>("%s", orEmpty(settings.productDisplayName));
  link->SetPath(toWide(target.c_str()).c_str());  // setters are not checked
  link->SetDescription(description.c_str());

  // This is a second interface of the same link object, the one that writes it to disk; the
  // properties set above are what it saves.
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.receiveVoid()))) return;
  WideText path;
  if (desktop.empty() || !combinePath(path, desktop.c_str(), toWide(fileName.c_str()).c_str()))
    return;
  if (FAILED(file->Save(path.c_str(), TRUE))) return;
  const Utf8Text recorded = toUtf8(path.c_str());
  Log::write("LOG", "Desktop shortcut: %s\n", recorded.c_str());
  if (!recorded.empty()) manifest.recordPath(nullptr, recorded.c_str());
}
