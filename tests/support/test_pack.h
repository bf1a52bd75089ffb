// Packs built byte by byte inside the tests, the one builder every test
// binary uses: header, data area, padding and directory written here from
// the layout itself, so that every field can be made wrong on purpose and
// the packer's own serialisation is not what checks it.
#pragma once

#include "pack/packer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TestPackEntry {
  std::string name;
  bool folder = false;
  std::string content;    // a file's bytes
  bool compress = false;  // stored as LZMA (properties block and stream)
  // Replacements for the values the builder would write.
  std::optional<std::uint16_t> flags;
  std::optional<std::uint32_t> checksum, dataOffset, size, storedSize;
};

TestPackEntry folderEntry(const std::string& name);
// A file stored as LZMA data. Compressing sets up an encoder of several
// hundred MB, which a 32-bit test needs the large address space for.
TestPackEntry fileEntry(const std::string& name, const std::string& content);
// A file stored uncompressed: no encoder involved.
TestPackEntry storedEntry(const std::string& name, const std::string& content);

// How many zeros follow a name's terminator.
enum class NamePadding {
  kFormat,  // 4 - ((length + 1) mod 4): 1 to 4
  kOld,     // 3 - (length mod 4): 0 to 3, what packers before the fix wrote
};

// Header, data area (each file's bytes at the current end, from offset 16),
// zero padding to a multiple of 4, directory with a correct checksum. The
// entries come in the order given; the root folder is not added.
std::vector<std::uint8_t> buildTestPack(const std::vector<TestPackEntry>& entries,
                                        NamePadding padding = NamePadding::kFormat);
// Offset of the directory of a built pack.
std::uint32_t directoryStart(const std::vector<std::uint8_t>& pack);
// Recomputes the header's directory checksum after the directory was edited.
void resealDirectory(std::vector<std::uint8_t>& pack);

std::string bytesToString(const std::vector<std::uint8_t>& bytes);

// Records the unpacker's reports as text, in order:
// "D <destination>|<relative>", "F <destination>|<name>", "P <position>/<size>".
class RecordingListener : public Packer::Listener {
 public:
  void onFile(const char* destination, const char* name) override;
  void onDirectory(const char* destination, const char* relativePath) override;
  void onProgress(std::uint32_t position, std::uint32_t packSize) override;
  std::vector<std::string> calls;
};
