#include "pack/checksum.h"

namespace {

// The 256 remainders of the reflected polynomial, made by the compiler:
// 1 KB of constant data and a byte loop are all the programs carry.
struct RemainderTable {
  std::uint32_t of[256];
};

constexpr RemainderTable makeRemainderTable() {
  RemainderTable table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t c = byte;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table.of[byte] = c;
  }
  return table;
}

constexpr RemainderTable kRemainders = makeRemainderTable();

}  // namespace

std::uint32_t packChecksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = static_cast<std::uint32_t>(size);
  for (std::size_t i = 0; i < size; ++i) c = (c >> 8) ^ kRemainders.of[(c ^ data[i]) & 0xFF];
  return c;
}
