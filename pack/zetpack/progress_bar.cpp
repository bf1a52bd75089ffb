/*
 * Redraws one line in place by returning to its start. The totals and clock set by start must come
 * first, since the bar and rate derive from them. Between draws, shown_ records whether an
 * unfinished line is on the stream.
 */
#include "pack/zetpack/progress_bar.h"

namespace {
double mebibytes(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }
}  // namespace

void ProgressBar::start(std::uint32_t files, std::uint64_t bytes) {
  totalFiles_ = files;
  totalBytes_ = bytes;
  started_ = std::chrono::steady_clock::now();
  drawn_ = started_;
}

void ProgressBar::update(std::uint32_t files, std::uint64_t bytes) {
  files_ = files;
  bytes_ = bytes;
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first update, or one after clear, draws at once; others wait 100 ms.
  if (shown_ && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  draw();
}

void ProgressBar::draw() {
  constexpr int kWidth = 30;
  // A total of zero bytes counts as complete, avoiding a division by zero.
  const double fraction = totalBytes_ ? double(bytes_) / double(totalBytes_) : 1.0;
  // Rounds to the nearest cell: 50 of 200 bytes gives 7.5 + 0.5, so 8.
  const int filled = static_cast<int>(fraction * kWidth + 0.5);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = 0;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double rate = seconds > 0 ? mebibytes(bytes_) / seconds : 0.0;
  // Padded to a fixed width rather than erased with an escape sequence,
  // which not every Windows console understands.
  char line[160];
  std::snprintf(line, sizeof line, "[%s] %u/%u files  %.1f/%.1f MiB  %.1f MiB/s", bar, files_,
                totalFiles_, mebibytes(bytes_), mebibytes(totalBytes_), rate);
  std::fprintf(stream_, "\r%-79s", line);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressBar::clear() {
  if (!enabled_ || !shown_) return;
  std::fprintf(stream_, "\r%79s\r", "");
  std::fflush(stream_);
  shown_ = false;
}

void ProgressBar::finish() {
  if (!enabled_) return;
  draw();
  std::fprintf(stream_, "\n");
  std::fflush(stream_);
  // Keeps the destructor's clear from blanking the next line.
  shown_ = false;
}
