// Packs made inside the tests: every file stored uncompressed, so the bytes
// follow from the entries alone and no encoder is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestEntry {
  std::string name;     // "/" separated, relative to the pack's root
  bool folder = false;
  std::string content;  // files only; never empty
};

// A pack of the root folder and the entries in order (folders before what
// they hold).
std::vector<std::uint8_t> buildTestPack(const std::vector<TestEntry>& entries);
