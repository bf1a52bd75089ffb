#include "pack/checksum.h"

#include "common/little_endian.h"

namespace {

// Slicing by eight: of[0] holds the remainders of the reflected polynomial
// for one byte, of[k] those of a byte followed by k zero bytes, so one step
// folds eight bytes into the register with eight independent look-ups
// instead of a chain of eight; about five times the speed of the one-table
// byte loop. The 8 KB are computed on first use (a few microseconds) rather
// than stored: as constant data they hardly compress and would cost every
// program that carries them 8 KB of download.
struct RemainderTables {
  RemainderTables();
  std::uint32_t of[8][256];
};

RemainderTables::RemainderTables() {
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t c = byte;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    of[0][byte] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t previous = of[k - 1][byte];
      of[k][byte] = (previous >> 8) ^ of[0][previous & 0xFF];
    }
  }
}

// Made by the first caller, on whichever thread; the others wait for it.
const RemainderTables& remainders() {
  static const RemainderTables tables;
  return tables;
}

// The register after the bytes of data, from the register c before them.
std::uint32_t update(std::uint32_t c, const std::uint8_t* data, std::size_t size) {
  const auto& of = remainders().of;
  for (; size >= 8; data += 8, size -= 8) {
    const std::uint32_t low = LittleEndian::load32(data) ^ c;
    const std::uint32_t high = LittleEndian::load32(data + 4);
    c = of[7][low & 0xFF] ^ of[6][(low >> 8) & 0xFF] ^ of[5][(low >> 16) & 0xFF] ^
        of[4][low >> 24] ^ of[3][high & 0xFF] ^ of[2][(high >> 8) & 0xFF] ^
        of[1][(high >> 16) & 0xFF] ^ of[0][high >> 24];
  }
  for (; size > 0; ++data, --size) c = (c >> 8) ^ of[0][(c ^ *data) & 0xFF];
  return c;
}

}  // namespace

std::uint32_t packChecksum(const std::uint8_t* data, std::size_t size) {
  return update(static_cast<std::uint32_t>(size), data, size);
}

PackChecksum::PackChecksum(std::uint32_t totalSize) : register_(totalSize) {}

void PackChecksum::add(const std::uint8_t* data, std::size_t size) {
  register_ = update(register_, data, size);
}
