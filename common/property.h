// A key/value store read from a property file: "key = value" lines, "#"
// comments and "[section]" headers. Keys, values and section names are
// stored as the file's bytes, each cut to at most 511 bytes on a whole UTF-8
// character.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Property {
 public:
  class Section {
   public:
    // The stored value, or null when the key is absent (an empty value is
    // not absent). Keys compare byte-wise and case-sensitively.
    const char* get(const char* key) const;
    // Stores copies; a present key keeps its place. Null is the empty text.
    void set(const char* key, const char* value);

   private:
    // A property file holds a few dozen entries: a list searched from the
    // front does, where an ordered map would link the C++ library's tree
    // code into every program that reads one.
    std::vector<std::pair<std::string, std::string>> entries_;
  };

  Property();
  ~Property();
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  // Maps the file read-only, parses it in place and releases the mapping.
  // The errors of the file primitives propagate unchanged.
  void load(const char* fileName);
  // Adds the sections and entries of text[0, length) to the store, as load
  // does with a file's bytes: never reads past length, needs no terminator,
  // and reports nothing; a malformed line draws at most a warning on the
  // "Warn" channel that names sourceName (null reads as empty).
  void parseUtf8(const char* text, std::size_t length, const char* sourceName);
  // Null or empty gives the root section; another name gives that section,
  // created empty when new.
  Section& section(const char* name);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};
