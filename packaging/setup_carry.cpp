// setup-carry: makes setup.exe's carried-file resources from the files it
// is to carry (setup/carried_format.h says the layout):
//   setup-carry [--solid] [--solid-block MIB] [--jobs N] OUT_DIR NAME FILE [NAME FILE...]
// writes OUT_DIR/names.txt (resource 1), OUT_DIR/index.bin (2) and
// OUT_DIR/stream.bin (3). Each FILE is carried under the NAME before it, in
// the order given; programs (files starting with "MZ") pass the x86 branch
// filter. Without --solid the stream is cut into blocks of at most 8 MiB
// coded on N threads at once (default: the processors), what looks
// compressed already stored as it is unless it repeats itself
// (packaging/carried_encoder.h); with it the stream is cut into blocks of
// one size, about MIB MiB (default and at most 32), so that matches reach
// across files (worth it when installer.exe carries its packs' files
// uncompressed), each coded with the match finder on a thread of its own.
// setup.exe decodes the blocks on several threads at once. The output
// depends on the files, --solid and --solid-block only.
// Exit 0; 1 when a file cannot be read or the output cannot be written;
// 2 on a usage error.
#include "packaging/carried_encoder.h"
#include "setup/carried_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: setup-carry [--solid] [--solid-block MIB] [--jobs N] OUT_DIR NAME FILE "
               "[NAME FILE...]\n");
  return 2;
}

std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

template <typename Bytes>
void writeAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  CarriedBlocks blocks = CarriedBlocks::kCut;
  unsigned threads = std::thread::hardware_concurrency();
  std::uint32_t solidBlock = kCarriedSolidBlockSize;
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    if (std::strcmp(argv[at], "--solid") == 0) {
      blocks = CarriedBlocks::kSolid;
    } else if (std::strcmp(argv[at], "--jobs") == 0 && at + 1 < argc) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(argv[++at], &end, 10);
      if (*end != 0 || n == 0 || n > 64) return usage();
      threads = static_cast<unsigned>(n);
    } else if (std::strcmp(argv[at], "--solid-block") == 0 && at + 1 < argc) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(argv[++at], &end, 10);
      if (*end != 0 || n == 0 || n > (kCarriedMaxBlock >> 20)) return usage();
      solidBlock = static_cast<std::uint32_t>(n << 20);
    } else {
      return usage();
    }
  }
  if (argc - at < 3 || (argc - at) % 2 != 1) return usage();
  const std::string out = argv[at++];
  try {
    std::vector<CarriedInput> files;
    for (; at + 1 < argc; at += 2) files.push_back(CarriedInput{argv[at], readAll(argv[at + 1])});
    const CarriedResources resources = encodeCarried(files, blocks, threads, solidBlock);
    writeAll(out + "/names.txt", resources.names);
    writeAll(out + "/index.bin", resources.index);
    writeAll(out + "/stream.bin", resources.stream);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setup-carry: %s\n", e.what());
    return 1;
  }
  return 0;
}
