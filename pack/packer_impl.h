// The state behind a Packer that outlives one call: the unpacker's
// destination, the work buffer both sides share, and what the last failed
// call stopped at. Everything else of a packing run lives in that run
// (pack/packing.cpp), so that the unpacking side links without the packer.
#pragma once

#include "common/text.h"
#include "pack/packer.h"
#include "pack/work_buffer.h"

#include <string>

class Packer::Impl {
 public:
  static constexpr std::size_t kInitialWorkBuffer = 1u << 20;

  Impl() : work(kInitialWorkBuffer) {}

  TextCopy destination;  // "/" separators
  WorkBuffer work;       // the single-thread packer's output
  std::string failedPath;
  unsigned unpackWorkers = 0;      // 0: one per processor, at most 8
  std::size_t unpackInFlight = 0;  // 0: the pipeline's default
  bool compressing = true;
};
