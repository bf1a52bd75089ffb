// Win32 only: the walker over FindFirstFileW / FindNextFileW.
#include "common/directory_walker.h"

#include "common/platform/win32/scoped_handle.h"
#include "common/text.h"

#include <cwchar>

namespace Common {

void DirectoryWalker::walk(const WideChar* folder) {
  WideText pattern;
  pattern.assign(folder);
  // A folder too long for the search pattern is still announced to the visitor, but none of its
  // entries are listed.
  if (!pattern.empty() && !pattern.append(L"/*")) pattern.clear();
  visitor_.visitDirectory(toUtf8(folder).c_str());

  WIN32_FIND_DATAW entry;
  ScopedFindHandle find(pattern.empty() ? INVALID_HANDLE_VALUE
                                        : FindFirstFileW(pattern.c_str(), &entry));
  // Nothing was found or searched, so entry holds no data and must not be read.
  if (!find) return;
  do {
    // Following these two would walk the same folder again or climb out of it.
    if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0)
      continue;
    WideText path;
    // Paths past the platform limit are left out rather than cut, and named.
    if (!path.assign(folder) || !path.append(L'/') || !path.append(entry.cFileName)) {
      visitor_.visitPastLimit(toUtf8(folder).c_str(), toUtf8(entry.cFileName).c_str());
      continue;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The search handle of this level stays open during the recursion, so one is held per level
      // of depth.
      walk(path.c_str());
    } else {
      // The two halves of the write time are joined into one 64-bit count of 100-nanosecond steps,
      // whereas the POSIX walker passes seconds.
      const FindRecord record{entry.dwFileAttributes, entry.nFileSizeHigh, entry.nFileSizeLow,
                              (std::uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                                  entry.ftLastWriteTime.dwLowDateTime};
      visitor_.visitFile(toUtf8(path.c_str()).c_str(), record);
    }
  } while (FindNextFileW(find.get(), &entry));
}

}  // namespace Common
