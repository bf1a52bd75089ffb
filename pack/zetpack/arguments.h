// The program's arguments as UTF-8, whatever code page the platform hands
// them over in.
#pragma once

#include <string>
#include <vector>

class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  int count() const { return static_cast<int>(pointers_.size()) - 1; }
  // argv-style: count() texts and a null.
  char** values() { return pointers_.data(); }

 private:
  void set(std::vector<std::string> texts);
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};
