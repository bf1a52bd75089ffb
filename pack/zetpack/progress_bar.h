// A one-line progress display on a stream (files done, bytes, rate), drawn
// at most ten times a second; does nothing when not enabled.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}
  ~ProgressBar() { clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void start(std::uint32_t files, std::uint64_t bytes);
  void update(std::uint32_t files, std::uint64_t bytes);
  // Removes the line, so that other output starts at the left margin.
  void clear();
  // Draws the final state and ends the line.
  void finish();

 private:
  void draw();

  std::FILE* stream_;
  bool enabled_;
  bool shown_ = false;
  std::uint32_t totalFiles_ = 0;
  std::uint64_t totalBytes_ = 0;
  std::uint32_t files_ = 0;
  std::uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point drawn_{};
};
