// The state behind a Packer that outlives one call: the unpacker's
// destination and settings, and what the last failed call stopped at.
// Everything of a packing run (its entries, its work buffer, its threads)
// lives in that run (pack/packing.cpp), so that the unpacking side links
// without the packer and allocates nothing for it.
#pragma once

#include "common/text.h"
#include "pack/packer.h"

#include <cstddef>
#include <string>

class Packer::Impl {
 public:
  TextCopy destination;  // "/" separators
  std::string failedPath;
  unsigned unpackWorkers = 0;      // 0: one per processor, at most 8
  std::size_t unpackInFlight = 0;  // 0: the pipeline's default
  bool compressing = true;
  std::uint32_t storedBelow = 0;  // files smaller than this are stored
};
