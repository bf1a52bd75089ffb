// Captures what Log::write hands to the sink while the object lives, with
// the given channels enabled; restores the default sink and an empty
// channel set afterwards.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class LogCapture {
 public:
  explicit LogCapture(std::initializer_list<const char*> channels = {"ERR", "WARN", "LOG"});
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& messages() const;
  // True when some message contains the text.
  bool contains(const std::string& text) const;
};
