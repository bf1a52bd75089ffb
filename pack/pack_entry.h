// What one packing run knows of each folder and file it packs, and of its
// first failure.
#pragma once

#include "pack/pack_format.h"

#include <string>

// One folder or file of the pack being made, in walk order.
struct PackEntry {
  std::string path;          // where the walk found it
  std::string name;          // its name in the pack
  PackFormat::Entry record;  // completed by the writer once the data is written
};

// The first failure of a run: a Packer::PackResult and the path it concerns.
struct PackFailure {
  int code = 0;  // Packer::kPacked while there is none
  std::string path;

  bool failed() const { return code != 0; }
  // Keeps only the first failure; returns the code for the caller to pass on.
  int set(int failure, const std::string& where) {
    if (code == 0) {
      code = failure;
      path = where;
    }
    return failure;
  }
};
