// Collects the folders of a tree as the directory walker reports them.
#pragma once

#include "common/directory_walker.h"
#include "common/text.h"

#include <vector>

class DirectoryList : public Common::DirectoryWalker::Visitor {
 public:
  DirectoryList();

  void visitFile(const char* path, const Common::DirectoryWalker::FindRecord& record) override;
  // Keeps an owned copy of every folder path, in the order of the walk.
  void visitDirectory(const char* path) override;

  std::vector<TextCopy>& folders() { return folders_; }

 private:
  std::vector<TextCopy> folders_;
};
