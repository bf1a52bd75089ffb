// Packs built byte by byte inside the tests, so that every field can be
// made wrong on purpose.
#pragma once

#include "pack/packer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CraftedEntry {
  std::string name;
  bool folder = false;
  std::string content;    // a file's bytes
  bool compress = false;  // stored as LZMA (properties block and stream)
  // Replacements for the values the builder would write.
  std::optional<std::uint16_t> flags;
  std::optional<std::uint32_t> checksum, dataOffset, size, storedSize;
};

CraftedEntry folderEntry(const std::string& name);
CraftedEntry fileEntry(const std::string& name, const std::string& content, bool compress = true);

// Header, data area, padding, directory with a correct checksum.
std::vector<std::uint8_t> craftPack(const std::vector<CraftedEntry>& entries);
// Offset of the directory of a crafted pack.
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
