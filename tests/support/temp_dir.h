// A temporary folder owned by one test. The destructor removes it with
// everything in it and fails the test when it cannot: on Windows a handle
// left open keeps its file, so that catches leaks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's UTF-8 path, forward slashes, no trailing separator.
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Whole-file helpers for test fixtures (UTF-8 paths).
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
void makeFolder(const std::string& path);
std::vector<std::uint8_t> toBytes(const std::string& text);
// Everything under a folder: relative path -> content ("<dir>" for folders);
// empty when the folder is not there.
std::map<std::string, std::string> treeOf(const std::string& root);
