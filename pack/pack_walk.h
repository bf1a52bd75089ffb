// The walk of the tree to pack: lists every folder and file under its name
// in the pack, in walk order, and stops at the first thing a pack cannot
// hold. Nothing is read or written here; the writer does that afterwards.
#pragma once

#include "common/directory_walker.h"
#include "pack/pack_entry.h"

#include <string>
#include <vector>

class PackWalk : public Common::DirectoryWalker::Visitor {
 public:
  // source: the folder's path as the walk reports it (no trailing
  // separator); entries and failure are borrowed and filled in.
  PackWalk(const std::string& source, std::vector<PackEntry>& entries, PackFailure& failure)
      : source_(source), entries_(entries), failure_(failure) {}

  void visitFile(const char* path, const Common::DirectoryWalker::FindRecord& record) override;
  void visitDirectory(const char* path) override;
  // Left out by the walk: a file the publisher gave would be missing from
  // the product without a word, so the run stops here.
  void visitPastLimit(const char* folder, const char* name) override;

 private:
  // The pack name of a walked path; false (and the failure set) when the
  // name cannot go into a pack.
  bool nameFor(const char* path, std::string& name);

  const std::string& source_;
  std::vector<PackEntry>& entries_;
  PackFailure& failure_;
};
