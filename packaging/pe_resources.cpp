// pe-resources: adds resources to a linked Windows program, so that the
// big ones (installer.exe's packs, setup.exe's carried files) need not go
// through the resource compiler and the linker:
//   pe-resources ADD IN OUT TYPE ID FILE [TYPE ID FILE ...]
// TYPE and ID are each a number (1 to 65535) or a name (letters, digits
// and '_'; stored in capitals, as the resource compiler stores them). Each
// resource gets the language 0x409 (U.S. English), the one the resource
// compiler gives a script without a LANGUAGE statement, and code page 0.
//
// IN must be an i686 or x86_64 program as the linker makes ours: stripped
// (no symbol table), not signed, nothing behind its last section, and its
// last two sections .rsrc (holding the resource directory) and .reloc.
// The resource section is written anew with the existing resources (their
// bytes unchanged) and the new ones, in the order the format requires:
// named entries first, sorted, then numbered ones, ascending. .reloc moves
// behind it; the section headers, SizeOfImage, SizeOfInitializedData, the
// two data directories and the checksum follow. The layout is the
// linker's: directory tables (each followed by those of its entries), the
// names, the data entries, then the data, each piece at a multiple of 8
// bytes. OUT is written under a temporary name and renamed over, so that
// it is either the old file or the whole new one; OUT may be IN. Exit 0;
// 1 when IN is not such a program, a file cannot be read or OUT cannot be
// written, or a resource is there already; 2 on a usage error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::uint16_t kLanguage = 0x409;
constexpr std::uint32_t kHighBit = 0x80000000u;

std::uint32_t get16(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw failure("is cut short");
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16);
}
void set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
std::uint32_t align(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// A directory entry's name or number. The order is the one a directory's
// entries must have: names first, by their UTF-16 code units, then numbers.
struct Key {
  bool named = false;
  std::u16string name;
  std::uint16_t id = 0;
  bool operator<(const Key& other) const {
    if (named != other.named) return named;
    return named ? name < other.name : id < other.id;
  }
};

std::string describe(const Key& key) {
  if (!key.named) return std::to_string(key.id);
  std::string text;
  for (char16_t c : key.name) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

// A resource's data: bytes of the input image, or a file read straight
// into its place in the output.
struct Leaf {
  std::size_t offset = 0;  // in the input image, for an existing one
  std::uint32_t size = 0;
  std::uint32_t codepage = 0;
  std::string file;  // for a new one
};

using Languages = std::map<Key, Leaf>;
using Names = std::map<Key, Languages>;
using Types = std::map<Key, Names>;

struct Section {
  std::size_t header;  // offset of its header
  std::uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

Section section(const Bytes& image, std::size_t header) {
  return {header, get32(image, header + 8), get32(image, header + 12), get32(image, header + 16),
          get32(image, header + 20)};
}

std::string sectionName(const Bytes& image, std::size_t header) {
  std::string name(reinterpret_cast<const char*>(&image[header]), 8);
  return name.substr(0, name.find('\0'));
}

struct Image {
  Bytes bytes;
  std::size_t optional = 0;    // the optional header
  std::size_t directories = 0;  // its data directories
  std::uint32_t directoryCount = 0;
  std::uint32_t sectionAlignment = 0, fileAlignment = 0;
  Section rsrc{}, reloc{};
};

constexpr int kResourceDirectory = 2, kSecurityDirectory = 4, kRelocationDirectory = 5;

Image parseImage(Bytes bytes) {
  Image image;
  image.bytes = std::move(bytes);
  const Bytes& b = image.bytes;
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') throw failure("is not a Windows program (no MZ header)");
  const std::size_t pe = get32(b, 0x3C);
  if (get32(b, pe) != 0x00004550) throw failure("is not a Windows program (no PE header)");
  const std::uint32_t machine = get16(b, pe + 4);
  const std::uint32_t sections = get16(b, pe + 6);
  if (get32(b, pe + 12) != 0) throw failure("has a symbol table (link it stripped, -s)");
  image.optional = pe + 24;
  const std::uint32_t magic = get16(b, image.optional);
  if (!(machine == 0x14C && magic == 0x10B) && !(machine == 0x8664 && magic == 0x20B))
    throw failure("is neither an i686 nor an x86_64 program");
  const bool plus = magic == 0x20B;
  image.sectionAlignment = get32(b, image.optional + 32);
  image.fileAlignment = get32(b, image.optional + 36);
  if (image.fileAlignment == 0 || image.sectionAlignment < image.fileAlignment)
    throw failure("has unusable alignments");
  image.directoryCount = get32(b, image.optional + (plus ? 108 : 92));
  image.directories = image.optional + (plus ? 112 : 96);
  if (image.directoryCount <= kRelocationDirectory) throw failure("has too few data directories");
  const std::size_t table = image.optional + get16(b, pe + 20);
  if (sections < 2 || table + 40 * sections > b.size()) throw failure("has too few sections");
  const std::size_t last = table + 40 * (sections - 1);
  if (sectionName(b, last - 40) != ".rsrc" || sectionName(b, last) != ".reloc")
    throw failure("does not end with the sections .rsrc and .reloc (found " + sectionName(b, last - 40) +
                  " and " + sectionName(b, last) + ")");
  image.rsrc = section(b, last - 40);
  image.reloc = section(b, last);
  const Section& r = image.rsrc;
  const Section& l = image.reloc;
  if (r.rawPointer + r.rawSize != l.rawPointer || l.rawPointer + l.rawSize != b.size())
    throw failure("has data between or behind its last sections");
  if (r.virtualSize > r.rawSize || l.virtualAddress < r.virtualAddress + r.virtualSize)
    throw failure("has an unusual .rsrc section");
  auto directory = [&](int index) {
    return std::make_pair(get32(b, image.directories + 8 * index), get32(b, image.directories + 8 * index + 4));
  };
  if (directory(kSecurityDirectory).first != 0) throw failure("is signed (add the resources before signing)");
  if (directory(kResourceDirectory).first != r.virtualAddress) throw failure("has no resource directory at .rsrc");
  const auto relocations = directory(kRelocationDirectory);
  if (relocations.first < l.virtualAddress || relocations.first + relocations.second > l.virtualAddress + l.virtualSize)
    throw failure("has its base relocations outside .reloc");
  // Nothing else may point into what moves.
  for (std::uint32_t i = 0; i < image.directoryCount && i < 16; ++i) {
    if (i == kResourceDirectory || i == kRelocationDirectory) continue;
    const auto d = directory(i);
    if (d.first != 0 && d.first + d.second > r.virtualAddress)
      throw failure("has data directory " + std::to_string(i) + " in .rsrc or .reloc");
  }
  return image;
}

// The existing resource tree of the image: type, name, language.
Types readTree(const Image& image) {
  const Bytes& b = image.bytes;
  const Section& r = image.rsrc;
  Types types;
  if (r.virtualSize == 0) return types;
  auto at = [&](std::uint32_t offset, std::uint32_t length) {
    if (offset + std::uint64_t(length) > r.virtualSize) throw failure("has a damaged resource directory");
    return std::size_t(r.rawPointer) + offset;
  };
  auto key = [&](std::uint32_t value) {
    Key k;
    if (value & kHighBit) {
      const std::size_t s = at(value & ~kHighBit, 2);
      const std::uint32_t length = get16(b, s);
      at((value & ~kHighBit) + 2, 2 * length);
      k.named = true;
      for (std::uint32_t i = 0; i < length; ++i) k.name += static_cast<char16_t>(get16(b, s + 2 + 2 * i));
    } else {
      if (value > 0xFFFF) throw failure("has a damaged resource directory");
      k.id = static_cast<std::uint16_t>(value);
    }
    return k;
  };
  // Calls each(key, target) for the entries of the table at offset; target
  // is a subtable's offset (level < 2) or a data entry's.
  auto entries = [&](std::uint32_t offset, bool leaves, auto each) {
    const std::size_t t = at(offset, 16);
    const std::uint32_t count = get16(b, t + 12) + get16(b, t + 14);
    at(offset + 16, 8 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t target = get32(b, t + 20 + 8 * i);
      if (bool(target & kHighBit) == leaves) throw failure("has a damaged resource directory");
      each(key(get32(b, t + 16 + 8 * i)), target & ~kHighBit);
    }
  };
  entries(0, false, [&](Key type, std::uint32_t names) {
    entries(names, false, [&](Key name, std::uint32_t languages) {
      entries(languages, true, [&](Key language, std::uint32_t entry) {
        const std::size_t e = at(entry, 16);
        Leaf leaf;
        leaf.size = get32(b, e + 4);
        leaf.codepage = get32(b, e + 8);
        const std::uint32_t rva = get32(b, e);
        if (rva < r.virtualAddress) throw failure("has resource data outside .rsrc");
        leaf.offset = at(rva - r.virtualAddress, leaf.size);
        types[type][name][language] = leaf;
      });
    });
  });
  return types;
}

Key parseKey(const std::string& text) {
  Key key;
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const unsigned long value = text.size() <= 5 ? std::stoul(text) : 0;
    if (value == 0 || value > 0xFFFF) throw std::invalid_argument("a resource number is 1 to 65535: " + text);
    key.id = static_cast<std::uint16_t>(value);
    return key;
  }
  if (text.empty() || text[0] < 'A' || (text[0] > 'Z' && text[0] < 'a' && text[0] != '_') || text[0] > 'z')
    throw std::invalid_argument("not a resource number or name: '" + text + "'");
  key.named = true;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!ok) throw std::invalid_argument("not a resource number or name: '" + text + "'");
    key.name += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return key;
}

// The image's checksum as it is written: the one's-complement sum of its
// 16-bit words (the checksum field counts as 0), plus its length.
class Checksum {
 public:
  void add(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    if (count > 0 && (length_ & 1)) sum_ += std::uint64_t(bytes[i++]) << 8;
    for (; i + 1 < count; i += 2) sum_ += bytes[i] | (bytes[i + 1] << 8);
    if (i < count) sum_ += bytes[i];
    length_ += count;
  }
  std::uint32_t value() const {
    std::uint64_t sum = sum_;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + length_);
  }

 private:
  std::uint64_t sum_ = 0;
  std::uint64_t length_ = 0;
};

Bytes readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw failure("cannot read " + path);
  Bytes bytes;
  std::uint8_t chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) throw failure("cannot read " + path);
  return bytes;
}

// The new image: its bytes up to the resource data (headers, the sections
// before .rsrc and the resource directory), then the data of these leaves
// in order, each padded to 8 bytes, zeros up to the end of .rsrc, and
// .reloc as it was.
struct Output {
  Bytes head;
  std::vector<const Leaf*> data;
  std::size_t end = 0;  // of .rsrc in the file
  std::size_t checksumField = 0;
};

Output build(const Image& image, const Types& types) {
  const Bytes& in = image.bytes;
  // Sizes of the four parts.
  std::uint32_t tables = 16, leaves = 0, strings = 0, data = 0;
  auto name = [&](const Key& k) {
    if (k.named) strings += 2 + 2 * static_cast<std::uint32_t>(k.name.size());
  };
  for (const auto& [type, names] : types) {
    name(type);
    tables += 8 + 16;
    for (const auto& [n, languages] : names) {
      name(n);
      tables += 8 + 16;
      for (const auto& [language, leaf] : languages) {
        tables += 8;
        leaves += 16;
        data += align(leaf.size, 8);
      }
    }
  }
  strings = align(strings, 8);
  const std::uint64_t total = std::uint64_t(tables) + leaves + strings + data;
  if (total > 0x7FFFFFFF - image.rsrc.virtualAddress) throw failure("would grow beyond 2 GiB");
  const std::uint32_t rsrcSize = static_cast<std::uint32_t>(total);
  const std::uint32_t rsrcRaw = align(rsrcSize, image.fileAlignment);
  const std::uint32_t rsrcStart = image.rsrc.rawPointer;

  Output output;
  Bytes& out = output.head;
  out.assign(std::size_t(rsrcStart) + tables + strings + leaves, 0);
  std::copy(in.begin(), in.begin() + rsrcStart, out.begin());

  // The resource section: each table is followed by the tables of its
  // entries, depth first.
  std::uint32_t nextTable = 0, nextString = tables, nextLeaf = tables + strings, nextData = tables + strings + leaves;
  const std::size_t base = rsrcStart;
  auto putKey = [&](std::size_t where, const Key& k) {
    if (!k.named) return set32(out, where, k.id);
    set32(out, where, kHighBit | nextString);
    set16(out, base + nextString, static_cast<std::uint32_t>(k.name.size()));
    for (std::size_t i = 0; i < k.name.size(); ++i) set16(out, base + nextString + 2 + 2 * i, k.name[i]);
    nextString += 2 + 2 * static_cast<std::uint32_t>(k.name.size());
  };
  // Writes a table header for the entries of map, reserves its entries and
  // calls each(entryOffset, value) for them in order.
  auto table = [&](const auto& map, auto each) {
    const std::uint32_t at = nextTable;
    const auto named = std::count_if(map.begin(), map.end(), [](const auto& e) { return e.first.named; });
    set16(out, base + at + 12, static_cast<std::uint32_t>(named));
    set16(out, base + at + 14, static_cast<std::uint32_t>(map.size() - named));
    nextTable += 16 + 8 * static_cast<std::uint32_t>(map.size());
    std::uint32_t entry = at + 16;
    for (const auto& [k, value] : map) {
      putKey(base + entry, k);
      each(entry, value);
      entry += 8;
    }
  };
  auto subtable = [&](std::uint32_t entry) { set32(out, base + entry + 4, kHighBit | nextTable); };
  table(types, [&](std::uint32_t entry, const Names& names) {
    subtable(entry);
    table(names, [&](std::uint32_t entry, const Languages& languages) {
      subtable(entry);
      table(languages, [&](std::uint32_t entry, const Leaf& leaf) {
        set32(out, base + entry + 4, nextLeaf);
        set32(out, base + nextLeaf, image.rsrc.virtualAddress + nextData);
        set32(out, base + nextLeaf + 4, leaf.size);
        set32(out, base + nextLeaf + 8, leaf.codepage);
        nextLeaf += 16;
        output.data.push_back(&leaf);
        nextData += align(leaf.size, 8);
      });
    });
  });

  // Headers.
  const std::int64_t grown = std::int64_t(rsrcRaw) - image.rsrc.rawSize;
  set32(out, image.rsrc.header + 8, rsrcSize);
  set32(out, image.rsrc.header + 16, rsrcRaw);
  const std::uint32_t relocAddress = align(image.rsrc.virtualAddress + rsrcSize, image.sectionAlignment);
  set32(out, image.reloc.header + 12, relocAddress);
  set32(out, image.reloc.header + 20, rsrcStart + rsrcRaw);
  set32(out, image.optional + 56, align(relocAddress + image.reloc.virtualSize, image.sectionAlignment));
  set32(out, image.optional + 8, static_cast<std::uint32_t>(get32(in, image.optional + 8) + grown));
  set32(out, image.directories + 8 * kResourceDirectory + 4, rsrcSize);
  const std::size_t relocDirectory = image.directories + 8 * kRelocationDirectory;
  set32(out, relocDirectory, get32(in, relocDirectory) - image.reloc.virtualAddress + relocAddress);
  output.end = std::size_t(rsrcStart) + rsrcRaw;
  output.checksumField = image.optional + 64;
  set32(out, output.checksumField, 0);
  return output;
}

// Writes the image under a temporary name, summing it on the way, puts
// the checksum in and renames it over path. The big resources go from
// their files to the output in pieces.
void write(const std::string& path, const Image& image, const Output& output, const std::string& like) {
  const std::string temporary = path + ".partial";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) throw failure("cannot write " + path);
  Checksum checksum;
  std::size_t at = 0;
  bool ok = true;
  auto put = [&](const std::uint8_t* bytes, std::size_t count) {
    checksum.add(bytes, count);
    ok = ok && std::fwrite(bytes, 1, count, f) == count;
    at += count;
  };
  static const std::uint8_t zeros[512] = {};
  auto pad = [&](std::size_t to) {
    while (at < to) put(zeros, std::min(sizeof zeros, to - at));
  };
  std::vector<std::uint8_t> chunk(1 << 20);
  try {
    put(output.head.data(), output.head.size());
    for (const Leaf* leaf : output.data) {
      if (leaf->file.empty()) {
        put(&image.bytes[leaf->offset], leaf->size);
      } else {
        std::FILE* source = std::fopen(leaf->file.c_str(), "rb");
        if (!source) throw failure("cannot read " + leaf->file);
        std::size_t left = leaf->size, n = 0;
        while (left > 0 && (n = std::fread(chunk.data(), 1, std::min(left, chunk.size()), source)) > 0) {
          put(chunk.data(), n);
          left -= n;
        }
        const bool changed = left > 0 || std::fgetc(source) != EOF || std::ferror(source);
        std::fclose(source);
        if (changed) throw failure("cannot read " + leaf->file + " (did it change?)");
      }
      pad(align(static_cast<std::uint32_t>(at), 8));
    }
    pad(output.end);
    put(&image.bytes[image.reloc.rawPointer], image.reloc.rawSize);
    std::uint8_t field[4];
    const std::uint32_t sum = checksum.value();
    for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(sum >> (8 * i));
    ok = ok && std::fseek(f, static_cast<long>(output.checksumField), SEEK_SET) == 0 &&
         std::fwrite(field, 1, 4, f) == 4;
  } catch (...) {
    std::fclose(f);
    std::remove(temporary.c_str());
    throw;
  }
  ok = std::fclose(f) == 0 && ok;
  std::error_code error;
  if (ok) {
    std::filesystem::permissions(temporary, std::filesystem::status(like).permissions(), error);
    ok = !error;
  }
  if (ok) {
    std::filesystem::rename(temporary, path, error);
    ok = !error;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    throw failure("cannot write " + path);
  }
}

int usage() {
  std::fprintf(stderr, "usage: pe-resources ADD IN OUT TYPE ID FILE [TYPE ID FILE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 4) % 3 != 0 || std::strcmp(argv[1], "ADD") != 0) return usage();
  const std::string in = argv[2], out = argv[3];
  struct Added {
    Key type, name;
    std::string file;
  };
  std::vector<Added> added;
  try {
    for (int i = 4; i < argc; i += 3) added.push_back({parseKey(argv[i]), parseKey(argv[i + 1]), argv[i + 2]});
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "pe-resources: %s\n", e.what());
    return usage();
  }
  try {
    Image image;
    try {
      image = parseImage(readFile(in));
    } catch (const failure& e) {
      if (std::string(e.what()).rfind("cannot read", 0) == 0) throw;
      throw failure(in + " " + e.what());
    }
    Types types = readTree(image);
    const Key language{false, {}, kLanguage};
    for (const Added& a : added) {
      std::error_code error;
      const auto size = std::filesystem::file_size(a.file, error);
      if (error) throw failure("cannot read " + a.file);
      if (size > 0x7FFFFFFF) throw failure(a.file + " is too big for a resource");
      Languages& languages = types[a.type][a.name];
      if (languages.count(language))
        throw failure(in + " has a resource " + describe(a.type) + " " + describe(a.name) + " already");
      Leaf leaf;
      leaf.size = static_cast<std::uint32_t>(size);
      leaf.file = a.file;
      languages[language] = leaf;
    }
    write(out, image, build(image, types), in);
  } catch (const failure& e) {
    std::fprintf(stderr, "pe-resources: %s\n", e.what());
    return 1;
  }
  return 0;
}
