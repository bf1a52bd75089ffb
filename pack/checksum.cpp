#include "pack/checksum.h"

#include <zlib.h>

// zlib's crc32 inverts the register on entry and on exit, so handing it the
// inverted length and inverting its result runs the plain table loop with
// the register started at the length.
std::uint32_t packChecksum(const std::uint8_t* data, std::size_t size) {
  PackChecksum checksum(static_cast<std::uint32_t>(size));
  checksum.add(data, size);
  return checksum.value();
}

PackChecksum::PackChecksum(std::uint32_t totalSize) : register_(~totalSize) {}

void PackChecksum::add(const std::uint8_t* data, std::size_t size) {
  // zlib takes at most a uInt per call; feed larger inputs in pieces.
  const std::size_t kPiece = 1u << 30;
  while (size > 0) {
    const std::size_t n = size < kPiece ? size : kPiece;
    register_ = static_cast<std::uint32_t>(crc32(register_, data, static_cast<uInt>(n)));
    data += n;
    size -= n;
  }
}
