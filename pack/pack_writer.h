// Writing a listed tree as a pack: every file's stored bytes in walk order
// (compressed on the calling thread or by worker threads; the pack is the
// same byte for byte either way), the padding, the directory and, at
// offset 0, the header.
#pragma once

#include "pack/pack_entry.h"
#include "pack/pack_output.h"
#include "pack/packer.h"
#include "pack/work_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

struct Compression;

class PackWriter {
 public:
  // Everything is borrowed for the writer's life. The entries' records are
  // completed as their data is written; the listener may be null.
  PackWriter(std::vector<PackEntry>& entries, PackFailure& failure, PackOutput& out,
             const std::string& packPath, Packer::PackListener* listener)
      : entries_(entries), failure_(failure), out_(out), packPath_(packPath), listener_(listener) {}

  // Writes the whole pack with `jobs` compressing threads (0 or 1: on this
  // one), or every file stored as it is when not compressing (and every
  // file smaller than storedBelow bytes when compressing), and
  // completes the output. Returns a Packer::PackResult; the failure says
  // what failed. Raises Thread::start_error when a thread cannot be started
  // and std::bad_alloc when memory runs out for the run's own records; the
  // output is then left incomplete.
  int run(unsigned jobs, bool compressing = true, std::uint32_t storedBelow = 0);

 private:
  int writeOnThisThread();
  int writeWithWorkers(unsigned jobs);
  int writeDirectoryAndHeader();
  // Appends the stored bytes of a compressed (or, on an encoder error,
  // uncompressed) file and completes its record.
  int append(std::size_t index, const Compression& job);
  void logFolder(std::size_t index);

  std::vector<PackEntry>& entries_;
  PackFailure& failure_;
  WorkBuffer work_;  // the single-thread run's output, which only grows
  PackOutput& out_;
  const std::string& packPath_;
  Packer::PackListener* listener_;
  std::uint64_t position_ = PackFormat::kHeaderSize;
  bool compressing_ = true;
  std::uint32_t storedBelow_ = 0;
};
