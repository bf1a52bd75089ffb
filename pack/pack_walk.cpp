#include "pack/pack_walk.h"

#include "pack/packer.h"

#include <cstring>

static_assert(PackFormat::recordLength(Packer::kMaxNameBytes) <= PackFormat::kMaxRecordSize,
              "every name a walk takes fits a record");

bool PackWalk::nameFor(const char* path, std::string& name) {
  // The walk reports source + "/" + the path below it; stripping the leading
  // ".", "/" and "\" characters as well gives the names a walk of "." from
  // inside the folder gives.
  const char* rest = path;
  if (std::strncmp(path, source_.c_str(), source_.size()) == 0) rest = path + source_.size();
  while (*rest == '.' || *rest == '/' || *rest == '\\') ++rest;
  name.assign(rest);
  // A "\" or ":" inside a name would be a separator or a drive or stream on
  // Windows; such a pack could not be unpacked there as it was made.
  if (name.find_first_of("\\:") != std::string::npos || !PackFormat::isSafeName(name.c_str())) {
    failure_.set(Packer::kUnsupportedName, path);
    return false;
  }
  if (name.size() > Packer::kMaxNameBytes) {
    failure_.set(Packer::kPathTooLong, path);
    return false;
  }
  return true;
}

void PackWalk::visitPastLimit(const char* folder, const char* name) {
  if (failure_.failed()) return;
  failure_.set(Packer::kPathTooLong, std::string(folder) + "/" + name);
}

void PackWalk::visitDirectory(const char* path) {
  if (failure_.failed()) return;
  PackEntry entry;
  if (!nameFor(path, entry.name)) return;
  entry.path = path;
  entry.record.flags = PackFormat::kFlagFolder;
  entries_.push_back(std::move(entry));
}

void PackWalk::visitFile(const char* path, const Common::DirectoryWalker::FindRecord& record) {
  if (failure_.failed()) return;
  PackEntry entry;
  if (!nameFor(path, entry.name)) return;
  // Caught here, before any compression, rather than after the files before it.
  if (record.sizeHigh != 0) {
    failure_.set(Packer::kTooLarge, path);
    return;
  }
  if (record.sizeLow == 0) {
    failure_.set(Packer::kEmptyFile, path);
    return;
  }
  entry.path = path;
  entry.record.size = record.sizeLow;
  entries_.push_back(std::move(entry));
}
