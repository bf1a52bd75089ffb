// Win32 only (kernel32 resource and file calls): unpacking setup.exe's
// carried files.
#include "setup/win32/carried_files.h"

#include "common/windows_path_rule.h"

namespace {

struct Bytes {
  const char* data = nullptr;
  DWORD size = 0;
};

Bytes resourceBytes(HMODULE module, int id) {
  Bytes bytes;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return bytes;
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return bytes;
  bytes.data = static_cast<const char*>(LockResource(loaded));
  bytes.size = bytes.data ? SizeofResource(module, found) : 0;
  return bytes;
}

bool writeNewFile(const SetupPath& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data, bytes.size, &written, nullptr) && written == bytes.size;
  // A failed close can lose written data: it counts as a failed write.
  const bool closed = CloseHandle(file) != FALSE;
  return ok && closed;
}

}  // namespace

bool isPlainFileName(const wchar_t* name) { return WindowsPathRule::isSingleName(name); }

bool extractCarriedFiles(HMODULE module, const SetupPath& folder) {
  const Bytes names = resourceBytes(module, kCarriedNames);
  if (names.size == 0) return false;
  DWORD start = 0;
  for (int index = 0; start < names.size; ++index) {
    DWORD end = start;
    while (end < names.size && names.data[end] != '\n') ++end;
    if (end == names.size) return false;  // the list ends with a line feed
    wchar_t name[MAX_PATH];
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, names.data + start,
                                          static_cast<int>(end - start), name, MAX_PATH - 1);
    if (units <= 0) return false;
    name[units] = 0;
    if (!isPlainFileName(name)) return false;
    const Bytes file = resourceBytes(module, kFirstCarriedFile + index);
    if (file.data == nullptr) return false;
    SetupPath path = folder;
    if (!path.append(L"\\") || !path.append(name) || !writeNewFile(path, file)) return false;
    start = end + 1;
  }
  return true;
}
