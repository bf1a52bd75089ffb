// The pack file being written. The pack goes to a temporary file beside its
// path and replaces what the path held only once it is complete, so that a
// failed or interrupted pack leaves whatever was there before. A path that
// names something other than an ordinary file (a device such as /dev/null
// or NUL) is written directly and never replaced or removed.
#pragma once

#include "common/platform/filewriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PackOutput {
 public:
  // The temporary name a pack for path is written under.
  static std::string temporaryPath(const std::string& path);

  // Creates the file to write; raises FileWriter::open_error when it
  // cannot be created.
  explicit PackOutput(const std::string& path);
  // Removes the temporary file unless the pack was completed.
  ~PackOutput();
  PackOutput(const PackOutput&) = delete;
  PackOutput& operator=(const PackOutput&) = delete;

  // Appends count bytes; returns how many were written (fewer on failure).
  std::uint64_t write(const void* bytes, std::uint64_t count);
  // Writes the header over the file's first bytes, closes the file and puts
  // it in place of the path. False when any of it failed.
  bool complete(const std::uint8_t* header, std::size_t size);

 private:
  std::string path_;
  std::string writing_;  // the temporary path, or path_ itself for a device
  std::unique_ptr<FileWriter> file_;
  bool completed_ = false;
};
