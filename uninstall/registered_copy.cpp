/*
 * Goes through the listed files in order, drops those outside the top of the install folder by
 * their path text alone, and compares the others with the program until one matches.
 */
#include "uninstall/registered_copy.h"

#include "common/exception.h"
#include "common/mappedfile.h"
#include "common/platform/paths.h"

#include <cstring>

TextCopy registeredCopy(const Uninstaller& uninstaller, const char* installFolder,
                        const std::vector<std::uint8_t>& program) {
  const std::size_t folderLength = std::strlen(installFolder);
  if (program.empty() || folderLength == 0) return TextCopy("");
  for (const TextCopy& path : uninstaller.files()) {
    // The length check keeps the later reads inside the path. The slash check stops C:/App from
    // matching C:/Apps/u.exe.
    if (path.length() <= folderLength + 1 ||
        std::memcmp(path.c_str(), installFolder, folderLength) != 0 ||
        path.c_str()[folderLength] != '/' ||
        std::strpbrk(path.c_str() + folderLength + 1, "/\\") != nullptr) {
      continue;  // not directly in the install folder
    }
    if (isDirectory(path.c_str()) || !fileExists(path.c_str())) continue;
    try {
      const CoreMappedFile listed(path.c_str());
      // Equal sizes are required first, so memcmp stays within both buffers.
      if (listed.size() == program.size() &&
          std::memcmp(listed.data(), program.data(), program.size()) == 0) {
        return TextCopy(path.c_str());
      }
    } catch (const zet::exception&) {
      // an empty or unreadable file is not the program
    }
  }
  return TextCopy("");
}
