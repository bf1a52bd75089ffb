// Win32 only: the folder pickers (shell32, COM).
#include "frontend/win32/folder_picker.h"

#include "common/platform/win32/com.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Lets the user pick a folder with the shell's file dialog and turns to the older folder browser
// only when that dialog object cannot be created. The created flag carries this difference to
// browseForFolder, since a plain false could also mean a cancel.
bool pickWithFileDialog(HWND owner, WideText& folder, bool& created) {
  ComPtr<IFileOpenDialog> dialog;
  created = SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL,
                                       IID_IFileOpenDialog, dialog.receiveVoid()));
  if (!created) return false;
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) return false;
  // The new flags are added to the dialog's defaults; FOS_FORCEFILESYSTEM keeps out items that
  // have no path for SIGDN_FILESYSPATH.
  if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM))) return false;
  // Cancel comes back as a failure too.
  if (FAILED(dialog->Show(owner))) return false;
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.receive()))) return false;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return false;
  const bool fits = folder.assign(path);
  // The shell allocated the string, so it is freed here whether or not it fitted.
  CoTaskMemFree(path);
  return fits && !folder.empty();
}

bool pickWithFolderBrowser(HWND owner, WideText& folder) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = L"Installation Folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;  // 0x51
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (list == nullptr) return false;
  WideText picked;
  const bool got = SHGetPathFromIDListW(list, picked.data()) != FALSE;
  CoTaskMemFree(list);
  if (!got) return false;
  // The shell wrote straight into the buffer, so the stored length must be brought in line before
  // the copy.
  picked.syncLength();
  folder = picked;
  return !folder.empty();
}

}  // namespace

bool browseForFolder(HWND owner, WideText& folder) {
  bool created = false;
  const bool picked = pickWithFileDialog(owner, folder, created);
  // Cancelling the first dialog is final; without this test a second picker would open.
  if (created) return picked;
  return pickWithFolderBrowser(owner, folder);
}
