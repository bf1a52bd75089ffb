// The state behind a Packer: the unpacker's destination and work buffer, and
// the packer's list of entries gathered by the directory walk.
#pragma once

#include "common/directory_walker.h"
#include "common/text.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "pack/work_buffer.h"

#include <string>
#include <vector>

class Packer::Impl : public Common::DirectoryWalker::Visitor {
 public:
  static constexpr std::size_t kInitialWorkBuffer = 1u << 20;
  // Room the encoder gets beyond a file's length: the properties block and
  // the stream's worst-case growth for small inputs.
  static constexpr std::size_t kEncodeSlack = 1029;

  Impl() : work(kInitialWorkBuffer) {}

  // The walk of pack(): records every folder and file under its pack name.
  // The data is compressed and written after the walk, in the same order.
  void visitFile(const char* path, const Common::DirectoryWalker::FindRecord& record) override;
  void visitDirectory(const char* path) override;

  // One folder or file of the pack being made.
  struct PackEntry {
    std::string path;  // where the walk found it
    std::string name;  // its name in the pack
    PackFormat::Entry record;
    std::uint32_t sizeHigh = 0;
  };

  std::vector<PackEntry> entries;
  TextCopy destination;
  WorkBuffer work;
  bool compress = true;

  // Packing: the source folder's path as the walk reports it, and the first
  // failure (kPacked while there is none) with the path it concerns.
  std::string source;
  int failure = kPacked;
  std::string failedPath;

 private:
  bool nameFor(const char* path, std::string& name);
  void fail(int code, const char* path);
};
