// The pack checksum: the reflected CRC-32 (polynomial 0xEDB88320) with the
// register started at the data's length and no final inversion.
#pragma once

#include <cstddef>
#include <cstdint>

// Checksum of size bytes at data; 0 for the empty sequence.
std::uint32_t packChecksum(const std::uint8_t* data, std::size_t size);

// The same checksum over data that arrives in pieces: the total size is
// needed first, since the register starts at it.
class PackChecksum {
 public:
  explicit PackChecksum(std::uint32_t totalSize);
  void add(const std::uint8_t* data, std::size_t size);
  // The checksum of everything added; equal to packChecksum when the
  // pieces make up totalSize bytes.
  std::uint32_t value() const { return register_; }

 private:
  std::uint32_t register_;
};
