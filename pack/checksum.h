// The pack checksum: the reflected CRC-32 (polynomial 0xEDB88320) with the
// register started at the data's length and no final inversion.
#pragma once

#include <cstddef>
#include <cstdint>

// Checksum of size bytes at data; 0 for the empty sequence.
std::uint32_t packChecksum(const std::uint8_t* data, std::size_t size);
