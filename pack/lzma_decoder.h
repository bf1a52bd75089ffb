// The pack's LZMA decoder: raw LZMA1 streams behind a 5-byte properties
// block. With the encoder's pair (lzma_codec.h) the only place that sees the
// LZMA SDK; on its own so that the unpacking side links no encoder.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes stored bytes (the properties block, then the stream) into
// out[0, size) with the properties the block names. Returns true only when
// the decoder reports no error and produced exactly size bytes.
bool lzmaDecode(const std::uint8_t* stored, std::size_t storedSize, std::uint8_t* out,
                std::size_t size);
