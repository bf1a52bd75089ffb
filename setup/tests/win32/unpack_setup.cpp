// unpack_setup.exe SETUP_EXE FOLDER: writes the files a built setup.exe
// carries into FOLDER (which must exist) as setup.exe itself does, without
// starting anything: for bench/install, which times this step apart from
// the installation. Exit 0 when every file was written and verified, 1 when
// not, 2 on a usage error.
#include "setup/win32/carried_files.h"

#include "common/platform/win32/windows_api.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  // As data, for its resources: nothing of it runs.
  const HMODULE setup = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  SetupPath folder;
  if (setup == nullptr || !folder.append(argv[2])) return 1;
  return extractCarriedFiles(setup, folder) ? 0 : 1;
}
