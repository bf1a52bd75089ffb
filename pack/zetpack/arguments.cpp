/*
 * Keeps the texts and rebuilds the null-ended pointer array into them.
 */
#include "pack/zetpack/arguments.h"

void Utf8Arguments::set(std::vector<std::string> texts) {
  texts_ = std::move(texts);
  pointers_.clear();
  for (std::string& text : texts_) pointers_.push_back(&text[0]);
  pointers_.push_back(nullptr);
}
