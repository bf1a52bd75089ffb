// icon-png: rewrites an icon file (.ico) with its 32-bit images stored as
// PNG, which Windows reads in icons since Vista, at any size: for
// setup.exe, which carries its icon uncompressed, so that every image size
// costs little.
//   icon-png IN.ico OUT.ico
// A 32-bit image (a BITMAPINFOHEADER, bottom-up rows of BGRA, then the
// 1-bit mask) becomes an RGBA PNG of its colours and alpha channel (or,
// when its alpha is 0 throughout, of the mask's transparency); an
// image stored as PNG already, or with fewer bits per pixel, stays as it
// is. Where PNG would not be smaller, the image stays too. The directory
// keeps the images' order and sizes. The output depends only on the input.
// Exit 0; 1 when IN is not an icon file as described or OUT cannot be
// written; 2 on a usage error.
#include "common/little_endian.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t get16(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("is cut short");
  return LittleEndian::load16(&b[at]);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16);
}
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  LittleEndian::store16(&b[at], static_cast<std::uint16_t>(v));
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void appendBig32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
  appendBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  appendBig32(png, static_cast<std::uint32_t>(
                       crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Each row with the filter whose output has the smallest sum of absolute
// values (the usual choice), then deflated at level 9.
Bytes encodePng(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
  const std::size_t stride = std::size_t(width) * 4;
  Bytes filtered;
  Bytes previous(stride, 0), best, candidate(stride);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = &rgba[y * stride];
    long bestScore = -1;
    int bestType = 0;
    for (int type = 0; type < 5; ++type) {
      long score = 0;
      for (std::size_t x = 0; x < stride; ++x) {
        const int a = x >= 4 ? row[x - 4] : 0, b = previous[x], c = x >= 4 ? previous[x - 4] : 0;
        const int predicted = type == 0   ? 0
                              : type == 1 ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                                          : paeth(a, b, c);
        candidate[x] = static_cast<std::uint8_t>(row[x] - predicted);
        score += std::abs(static_cast<std::int8_t>(candidate[x]));
      }
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        bestType = type;
        best = candidate;
      }
    }
    filtered.push_back(static_cast<std::uint8_t>(bestType));
    filtered.insert(filtered.end(), best.begin(), best.end());
    previous.assign(row, row + stride);
  }
  uLongf size = compressBound(static_cast<uLong>(filtered.size()));
  Bytes deflated(size);
  if (compress2(deflated.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), 9) !=
      Z_OK) {
    throw std::runtime_error("cannot deflate an image");
  }
  deflated.resize(size);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  appendBig32(header, width);
  appendBig32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no interlace
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", deflated);
  appendChunk(png, "IEND", Bytes());
  return png;
}

// The image as PNG, or empty when it is not a 32-bit bitmap.
Bytes pngOf(const Bytes& image) {
  if (image.size() < 40 || get32(image, 0) != 40 || get16(image, 14) != 32 || get32(image, 16) != 0)
    return {};
  const std::uint32_t width = get32(image, 4), height = get32(image, 8) / 2;  // colours and mask
  if (width == 0 || height == 0 || width > 256 || height > 256) return {};
  if (image.size() < 40 + std::size_t(width) * height * 4)
    throw std::runtime_error("has an image cut short");
  Bytes rgba(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = &image[40 + std::size_t(height - 1 - y) * width * 4];  // bottom-up
    std::uint8_t* to = &rgba[std::size_t(y) * width * 4];
    for (std::uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  }
  // An image whose alpha is 0 throughout has its transparency in the mask
  // alone (bit set: transparent), as icons before alpha channels had.
  bool anyAlpha = false;
  for (std::size_t i = 3; i < rgba.size() && !anyAlpha; i += 4) anyAlpha = rgba[i] != 0;
  const std::size_t maskStride = ((width + 31) / 32) * 4;
  const std::size_t mask = 40 + std::size_t(width) * height * 4;
  if (!anyAlpha) {
    if (image.size() < mask + maskStride * height) throw std::runtime_error("has a mask cut short");
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* bits = &image[mask + std::size_t(height - 1 - y) * maskStride];
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool transparent = (bits[x / 8] >> (7 - x % 8)) & 1;
        rgba[(std::size_t(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return encodePng(width, height, rgba);
}

Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot be read");
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes rewrite(const Bytes& icon) {
  if (get16(icon, 0) != 0 || get16(icon, 2) != 1) throw std::runtime_error("is not an icon file");
  const std::uint32_t count = get16(icon, 4);
  const std::size_t directory = 6 + std::size_t(count) * 16;
  if (icon.size() < directory) throw std::runtime_error("is cut short");
  Bytes out(icon.begin(), icon.begin() + directory);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + std::size_t(i) * 16;
    const std::uint32_t size = get32(icon, entry + 8), offset = get32(icon, entry + 12);
    if (offset > icon.size() || size > icon.size() - offset)
      throw std::runtime_error("has an image outside it");
    Bytes image(icon.begin() + offset, icon.begin() + offset + size);
    Bytes png = pngOf(image);
    if (!png.empty() && png.size() < image.size()) image = std::move(png);
    put32(out, entry + 8, static_cast<std::uint32_t>(image.size()));
    put32(out, entry + 12, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), image.begin(), image.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon-png IN.ico OUT.ico\n");
    return 2;
  }
  try {
    const Bytes out = rewrite(readAll(argv[1]));
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot be written");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icon-png: %s %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
