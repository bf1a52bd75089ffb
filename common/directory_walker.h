// Depth-first, pre-order visits of a folder tree.
#pragma once

#include "platform_types.h"

#include <cstdint>

namespace Common {

class DirectoryWalker {
 public:
  // What the enumeration knows of a file: its attributes, its size in two
  // 32-bit halves and its last-write time (100 ns units since 1601 on
  // Windows, seconds since 1970 elsewhere).
  struct FindRecord {
    std::uint32_t attributes;
    std::uint32_t sizeHigh;
    std::uint32_t sizeLow;
    std::uint64_t lastWriteTime;
  };

  class Visitor {
   public:
    virtual ~Visitor() = default;
    // A file: its full UTF-8 path and its record.
    virtual void visitFile(const char* path, const FindRecord& record) = 0;
    // A folder, reported before anything inside it.
    virtual void visitDirectory(const char* path) = 0;
    // An entry that the walk leaves out, with what a folder holds, because
    // its path passes the platform's limit (259 UTF-16 units): the UTF-8
    // forms of the folder and of the entry's name. Nothing by default.
    virtual void visitPastLimit(const char* folder, const char* name) {
      (void)folder;
      (void)name;
    }
  };

  explicit DirectoryWalker(Visitor& visitor) : visitor_(visitor) {}

  // Visits the folder (UTF-16, no trailing separator), then its entries in
  // the platform's order, entering sub-folders at once. The folder is kept
  // as given; below it paths are built with "/". Nothing is reported as a
  // failure: a folder that cannot be listed yields only its visitDirectory,
  // and an entry whose path would pass the limit only its visitPastLimit.
  // Whatever the visitor throws ends the walk and reaches the caller.
  void walk(const WideChar* folder);

 private:
  Visitor& visitor_;
};

}  // namespace Common
