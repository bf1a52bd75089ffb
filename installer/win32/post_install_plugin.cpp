// Win32 only: library loading.
#include "installer/win32/post_install_plugin.h"

#include "common/platform/win32/combine_path.h"
#include "common/platform/win32/dll_search.h"
#include "common/platform/win32/scoped_handle.h"

void runPostInstallPlugin(const char* temporaryFolder) {
  const WideText folder = toWide(temporaryFolder);
  WideText path;
  if (folder.empty() || !combinePath(path, folder.c_str(), L"install-plugin.dll")) return;
  // The library is unloaded when this function returns, so the plug-in must not leave a thread or
  // callback running in its code.
  ScopedLibrary plugin(loadLibraryFromItsFolder(path.c_str()));
  if (!plugin) return;
  using PostInstall = void (*)();
  // GetProcAddress returns a generic function pointer, and nothing checks the signature: the
  // export must really take no arguments.
  const auto postInstall = reinterpret_cast<PostInstall>(
      reinterpret_cast<void*>(GetProcAddress(plugin.get(), "postInstall")));
  if (postInstall != nullptr) postInstall();
}
