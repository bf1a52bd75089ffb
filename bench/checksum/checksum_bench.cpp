// Times the pack checksum against zlib's crc32 (the same CRC-32, the peer
// a developer would reach for) and a floor: reading the same bytes once as
// 64-bit words. Prints one markdown row per method, in MB/s.
#include "pack/checksum.h"

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double megabytesPerSecond(const std::vector<std::uint8_t>& data, int rounds, F&& f) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    f();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = data.size() / seconds / 1e6;
    if (rate > best) best = rate;
  }
  return best;
}

volatile std::uint64_t sink;

}  // namespace

int main() {
  std::vector<std::uint8_t> data(64u << 20);
  std::mt19937 random(1);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  const int rounds = 5;

  const double floor = megabytesPerSecond(data, rounds, [&] {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data.data() + i, 8);
      sum += word;
    }
    sink = sum;
  });
  const double pack =
      megabytesPerSecond(data, rounds, [&] { sink = packChecksum(data.data(), data.size()); });
  const double zlib = megabytesPerSecond(
      data, rounds, [&] { sink = crc32(0, data.data(), static_cast<uInt>(data.size())); });
  std::printf(
      "| pack checksum | %.0f |\n| zlib crc32 | %.0f |\n| floor: reading the words | %.0f |\n",
      pack, zlib, floor);
  return 0;
}
