#include "common/property.h"

#include "common/log.h"
#include "common/mappedfile.h"

#include <cstring>
#include <forward_list>

namespace {

constexpr std::size_t kMaxRun = 511;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Keeps a run whole below 512 bytes; a longer one is cut to 511 bytes or
// fewer so that the cut never splits a UTF-8 sequence.
std::string cutRun(const char* run, std::size_t n) {
  if (n > kMaxRun) {
    n = kMaxRun;
    auto dropped = [&](std::size_t i) { return static_cast<unsigned char>(run[i]); };
    while (n > 0 && ((dropped(n) >= 0x80 && dropped(n) <= 0xBF) || dropped(n) >= 0xF8)) --n;
  }
  return std::string(run, n);
}

// A cursor over the text being parsed.
class Reader {
 public:
  Reader(const char* text, std::size_t length) : text_(text), end_(length) {}

  bool atEnd() const { return pos_ >= end_; }
  char peek() const { return text_[pos_]; }
  void skipBlanks() {
    while (!atEnd() && isBlank(peek())) ++pos_;
  }
  // Consumes a CR, an LF, or a CR LF pair.
  void consumeLineEnd() {
    if (!atEnd() && peek() == '\r') {
      ++pos_;
      if (!atEnd() && peek() == '\n') ++pos_;
    } else if (!atEnd() && peek() == '\n') {
      ++pos_;
    }
  }
  void skipToLineEnd() {
    while (!atEnd() && !isLineEnd(peek())) ++pos_;
  }
  std::size_t position() const { return pos_; }
  const char* at(std::size_t p) const { return text_ + p; }
  void advance() { ++pos_; }

 private:
  const char* text_;
  std::size_t end_;
  std::size_t pos_ = 0;
};

// Reads one entry line into section. Returns false, with the cursor on the
// "[", when the line starts a header instead.
bool readEntryLine(Reader& in, Property::Section& section) {
  bool haveKey = false;
  std::string key;
  std::string value;
  while (!in.atEnd()) {
    const char c = in.peek();
    if (isBlank(c) || c == '=') {
      in.advance();
    } else if (isLineEnd(c)) {
      in.consumeLineEnd();
      break;
    } else if (c == '#') {
      in.skipToLineEnd();
    } else if (c == '[' && !haveKey) {
      return false;
    } else if (!haveKey) {
      const std::size_t start = in.position();
      while (!in.atEnd() && !isBlank(in.peek()) && in.peek() != '#' && in.peek() != '=' &&
             !isLineEnd(in.peek()))
        in.advance();
      key = cutRun(in.at(start), in.position() - start);
      haveKey = true;
    } else {
      const std::size_t start = in.position();
      in.skipToLineEnd();
      std::size_t end = in.position();
      while (end > start && isBlank(*in.at(end - 1))) --end;
      value = cutRun(in.at(start), end - start);
    }
  }
  if (haveKey) section.set(key.c_str(), value.c_str());
  return true;
}

// Reads entry lines until the text ends or a line begins with "[".
void readSectionBody(Reader& in, Property::Section& section) {
  while (!in.atEnd() && readEntryLine(in, section)) {
  }
}

}  // namespace

class Property::Impl {
 public:
  // The parser behind Property::parseUtf8; fileName names the source in
  // its warnings.
  void parseUtf8(const char* text, std::size_t length);

  // The section of that name, created empty when new. Sections stay where
  // they are made, so the references handed out stay valid.
  Section& named(const std::string& name);

  Section root;
  std::forward_list<std::pair<std::string, Section>> sections;  // the newest first
  std::string fileName;
};

const char* Property::Section::get(const char* key) const {
  const char* const wanted = key ? key : "";
  for (const auto& entry : entries_) {
    if (entry.first == wanted) return entry.second.c_str();
  }
  return nullptr;
}

void Property::Section::set(const char* key, const char* value) {
  const char* const name = key ? key : "";
  const char* const text = value ? value : "";
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = text;
      return;
    }
  }
  entries_.emplace_back(name, text);
}

Property::Property() : impl_(new Impl) {}
Property::~Property() = default;

void Property::load(const char* fileName) {
  CoreMappedFile file(fileName);
  parseUtf8(reinterpret_cast<const char*>(file.data()), file.size(), fileName);
}

void Property::parseUtf8(const char* text, std::size_t length, const char* sourceName) {
  impl_->fileName = sourceName ? sourceName : "";
  impl_->parseUtf8(text, length);
}

Property::Section& Property::section(const char* name) {
  if (name == nullptr || name[0] == 0) return impl_->root;
  return impl_->named(name);
}

Property::Section& Property::Impl::named(const std::string& name) {
  for (auto& section : sections) {
    if (section.first == name) return section.second;
  }
  sections.emplace_front(name, Section());
  return sections.front().second;
}

void Property::Impl::parseUtf8(const char* text, std::size_t length) {
  Reader in(text, length);
  readSectionBody(in, root);
  for (;;) {
    in.skipBlanks();
    if (in.atEnd()) return;
    const std::size_t lineStart = in.position();
    bool valid = false;
    if (in.peek() == '[') {
      in.advance();
      in.skipBlanks();
      const std::size_t nameStart = in.position();
      while (!in.atEnd() && in.peek() != ']' && !isLineEnd(in.peek())) in.advance();
      if (in.atEnd()) return;  // no "]" before the end: parsing is complete
      if (in.peek() == ']') {
        std::size_t nameEnd = in.position();
        while (nameEnd > nameStart && isBlank(*in.at(nameEnd - 1))) --nameEnd;
        const std::string name = cutRun(in.at(nameStart), nameEnd - nameStart);
        in.skipToLineEnd();
        in.consumeLineEnd();
        if (in.atEnd()) return;  // a header on the last line makes no section
        Section& target = name.empty() ? root : named(name);
        readSectionBody(in, target);
        valid = true;
      }
    }
    if (!valid) {
      // The line is invalid: a comment line is skipped silently.
      if (*in.at(lineStart) != '#') {
        Log::write("Warn", "Property::Impl::parseUtf8 - Invalid line parsing '%s'",
                   fileName.c_str());
      }
      in.skipToLineEnd();
      in.consumeLineEnd();
    }
  }
}
