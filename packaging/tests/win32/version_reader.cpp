// Win32 only (version.dll, kernel32): prints the version resource of each
// program named on the command line as Windows reads it, for the packaging
// test:
//   version_reader.exe FILE...
// Per file, lines "<file name> <key>=<value>" for the fixed part
// (FileVersion and ProductVersion as four numbers, FileType, FileOS) and
// for every string of the US English / Unicode table that Windows shows.
// Exit 0; 1 when a file has no version resource.
#include "common/platform/win32/windows_api.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

std::string numbers(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

bool show(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  const std::string name = utf8(slash ? slash + 1 : path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) {
    std::printf("%s none\n", name.c_str());
    return false;
  }
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    std::printf("%s fixed.FileVersion=%s\n", name.c_str(),
                numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
    std::printf("%s fixed.ProductVersion=%s\n", name.c_str(),
                numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
    std::printf("%s fixed.FileType=%lu\n", name.c_str(),
                static_cast<unsigned long>(fixed->dwFileType));
    std::printf("%s fixed.FileOS=0x%lx\n", name.c_str(),
                static_cast<unsigned long>(fixed->dwFileOS));
  }
  for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                             L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    wchar_t* value = nullptr;
    if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
        value)
      std::printf("%s %s=%s\n", name.c_str(), utf8(key).c_str(), utf8(value).c_str());
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i)
    if (!show(argv[i])) status = 1;
  std::fflush(stdout);
  return status;
}
