/*
 * Rebuilds the tail of a linked PE program so that its resource section can hold more data.
 * addResources drives it: the whole input is read into memory, its headers are checked, its
 * resource tree becomes nested sorted maps, and a new section is planned and then streamed out.
 * Tree leaves hold only offsets into the input or file names, so the image and the maps must
 * outlive the writing. The layout and the writer share one rule: data goes out in the order in
 * which addresses were assigned.
 */
#include "packaging/pe_resources.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pe {

namespace {

// Rounds up to a multiple of `to`, which must not be 0: align(0x1234, 0x200) is 0x1400, and 0x1400
// stays as it is.
std::uint32_t align(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

std::string sectionName(const SectionHeader& header) {
  const std::string name(header.name, sizeof header.name);
  // A name that fills all 8 bytes has no terminator; find then gives npos and substr keeps the
  // whole name.
  return name.substr(0, name.find('\0'));
}

Bytes readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw failure("cannot read " + path);
  Bytes bytes;
  std::uint8_t chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 at the end and on an error alike, so ferror tells them apart, and it must be
  // asked before fclose ends the stream.
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) throw failure("cannot read " + path);
  return bytes;
}

}  // namespace

Key parseKey(const std::string& text) {
  Key key;
  if (!text.empty() &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // More than five digits count as 0 and fail the range check below, so stoul never meets a
    // number too big for it. "00042" gives 42, but "000042" is refused.
    const unsigned long value = text.size() <= 5 ? std::stoul(text) : 0;
    if (value == 0 || value > 0xFFFF)
      throw std::invalid_argument("a resource number is 1 to 65535: " + text);
    key.id = static_cast<std::uint16_t>(value);
    return key;
  }
  // A name must start with a letter or '_'. The ranges are tested apart because '[' and its
  // neighbours lie between 'Z' and 'a'.
  if (text.empty() || text[0] < 'A' || (text[0] > 'Z' && text[0] < 'a' && text[0] != '_') ||
      text[0] > 'z')
    throw std::invalid_argument("not a resource number or name: '" + text + "'");
  key.named = true;
  for (char c : text) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!ok) throw std::invalid_argument("not a resource number or name: '" + text + "'");
    // Folding to capitals makes "packs" and "PACKS" the same key, so addResources sees them as
    // duplicates.
    key.name += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return key;
}

std::string describe(const Key& key) {
  if (!key.named) return std::to_string(key.id);
  std::string text;
  // Characters beyond ASCII become '?', so two different names can give the same text: fit for
  // messages, not for comparing.
  for (char16_t c : key.name) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

// The failure texts lack a subject ("is signed", "has ..."), because addResources puts the file
// name before them.
Image parseImage(Bytes bytes) {
  Image image;
  image.bytes = std::move(bytes);
  const Bytes& b = image.bytes;
  // 0x40 bytes are just enough to hold the 4-byte pointer at 0x3C.
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z')
    throw failure("is not a Windows program (no MZ header)");
  const std::size_t pe = load<std::uint32_t>(b, kPeHeaderPointer);
  if (load<std::uint32_t>(b, pe) != kPeSignature)
    throw failure("is not a Windows program (no PE header)");
  const std::size_t fileHeaderAt = pe + sizeof kPeSignature;
  const auto file = load<FileHeader>(b, fileHeaderAt);
  // The symbol table is found by a file offset, which layOut does not adjust.
  if (file.symbolTable != 0) throw failure("has a symbol table (link it stripped, -s)");
  image.optionalAt = fileHeaderAt + sizeof(FileHeader);
  image.optional = load<OptionalHeader>(b, image.optionalAt);
  const OptionalHeader& optional = image.optional;
  // Machine and magic must agree, since the magic alone decides below how wide the stack and heap
  // sizes are.
  if (!(file.machine == kMachineI386 && optional.magic == kMagicPe32) &&
      !(file.machine == kMachineAmd64 && optional.magic == kMagicPe32Plus))
    throw failure("is neither an i686 nor an x86_64 program");
  const bool plus = optional.magic == kMagicPe32Plus;
  // align divides by both values. Refusing a zero file alignment and a smaller section alignment
  // keeps both above 0.
  if (optional.fileAlignment == 0 || optional.sectionAlignment < optional.fileAlignment)
    throw failure("has unusable alignments");
  // (the loader flags, then the count)
  const std::size_t countAt =
      image.optionalAt + sizeof(OptionalHeader) + stackAndHeapSizes(plus) + 4;
  image.directoryCount = load<std::uint32_t>(b, countAt);
  image.directoriesAt = countAt + 4;
  // The resource, security and relocation entries (2, 4 and 5) are read below, so at least six
  // must exist.
  if (image.directoryCount <= kRelocationDirectory) throw failure("has too few data directories");
  const std::size_t table = image.optionalAt + file.optionalHeaderSize;
  const std::uint32_t sections = file.sectionCount;
  // Two sections are the least for which the header before the last one exists.
  if (sections < 2 || table + sizeof(SectionHeader) * sections > b.size())
    throw failure("has too few sections");
  const std::size_t last = table + sizeof(SectionHeader) * (sections - 1);
  image.rsrc = {last - sizeof(SectionHeader), load<SectionHeader>(b, last - sizeof(SectionHeader))};
  image.reloc = {last, load<SectionHeader>(b, last)};
  const SectionHeader& r = image.rsrc.header;
  const SectionHeader& l = image.reloc.header;
  if (sectionName(r) != ".rsrc" || sectionName(l) != ".reloc")
    throw failure("does not end with the sections .rsrc and .reloc (found " + sectionName(r) +
                  " and " + sectionName(l) + ")");
  // The output is rebuilt as everything before .rsrc, the new .rsrc and the old .reloc. Bytes in a
  // gap or behind the end would be lost.
  if (r.rawPointer + r.rawSize != l.rawPointer || l.rawPointer + l.rawSize != b.size())
    throw failure("has data between or behind its last sections");
  // With the virtual size within the raw size, an offset that passes readResources' check against
  // virtualSize also has stored bytes behind it.
  if (r.virtualSize > r.rawSize || l.virtualAddress < r.virtualAddress + r.virtualSize)
    throw failure("has an unusual .rsrc section");
  if (image.directory(kSecurityDirectory).virtualAddress != 0)
    throw failure("is signed (add the resources before signing)");
  if (image.directory(kResourceDirectory).virtualAddress != r.virtualAddress)
    throw failure("has no resource directory at .rsrc");
  const DataDirectory relocations = image.directory(kRelocationDirectory);
  if (relocations.virtualAddress < l.virtualAddress ||
      relocations.virtualAddress + relocations.size > l.virtualAddress + l.virtualSize)
    throw failure("has its base relocations outside .reloc");
  // Nothing else may point into what moves.
  for (std::uint32_t i = 0; i < image.directoryCount && i < 16; ++i) {
    if (i == kResourceDirectory || i == kRelocationDirectory) continue;
    const DataDirectory d = image.directory(static_cast<int>(i));
    // .rsrc and .reloc come last, so a directory that ends by the start of .rsrc touches neither.
    // An address of 0 means the directory is absent.
    if (d.virtualAddress != 0 && d.virtualAddress + d.size > r.virtualAddress)
      throw failure("has data directory " + std::to_string(i) + " in .rsrc or .reloc");
  }
  return image;
}

// Walks exactly three levels and records where each resource's bytes lie without copying them. A
// type or name gets its map only when a leaf is found below it, so empty subtables vanish from the
// new tree.
Types readResources(const Image& image) {
  const Bytes& b = image.bytes;
  const SectionHeader& r = image.rsrc.header;
  Types types;
  if (r.virtualSize == 0) return types;
  // Where `length` bytes at `offset` in the section are stored, checked.
  auto at = [&](std::uint32_t offset, std::uint32_t length) {
    // The sum is taken in 64 bits so that a huge length cannot wrap round to a small one.
    if (offset + std::uint64_t(length) > r.virtualSize)
      throw failure("has a damaged resource directory");
    return std::size_t(r.rawPointer) + offset;
  };
  auto key = [&](std::uint32_t value) {
    Key k;
    if (value & kHighBit) {
      const std::uint32_t offset = value & ~kHighBit;
      const std::size_t s = at(offset, 2);
      const std::uint32_t length = load<std::uint16_t>(b, s);
      // Called only for its check: the length had to be read before the characters' range could be
      // tested.
      at(offset + 2, 2 * length);
      k.named = true;
      for (std::uint32_t i = 0; i < length; ++i)
        k.name += static_cast<char16_t>(load<std::uint16_t>(b, s + 2 + 2 * i));
    } else {
      if (value > 0xFFFF) throw failure("has a damaged resource directory");
      k.id = static_cast<std::uint16_t>(value);
    }
    return k;
  };
  // Calls each(key, target) for the entries of the table at offset; target
  // is a subtable's offset (not leaves) or a data entry's (leaves).
  auto entries = [&](std::uint32_t offset, bool leaves, auto each) {
    const auto t = load<ResourceTable>(b, at(offset, sizeof(ResourceTable)));
    const std::uint32_t count = std::uint32_t(t.namedCount) + t.idCount;
    const std::size_t first = at(offset + sizeof(ResourceTable), sizeof(ResourceEntry) * count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto entry = load<ResourceEntry>(b, first + sizeof(ResourceEntry) * i);
      // The high bit must be set on the two upper levels and clear on the last. This also ends the
      // descent after three levels, even if a table refers back to itself.
      if (bool(entry.target & kHighBit) == leaves)
        throw failure("has a damaged resource directory");
      each(key(entry.nameOrId), entry.target & ~kHighBit);
    }
  };
  entries(0, false, [&](Key type, std::uint32_t names) {
    entries(names, false, [&](Key name, std::uint32_t languages) {
      entries(languages, true, [&](Key language, std::uint32_t dataEntry) {
        const auto data = load<ResourceData>(b, at(dataEntry, sizeof(ResourceData)));
        // Keeps the subtraction below from wrapping.
        if (data.dataAddress < r.virtualAddress) throw failure("has resource data outside .rsrc");
        Leaf leaf;
        leaf.size = data.size;
        leaf.codepage = data.codepage;
        // Turns an RVA into a file offset: data at 0x5120, in a section at 0x5000 stored from
        // 0x3000, is at 0x3120.
        leaf.offset = at(data.dataAddress - r.virtualAddress, leaf.size);
        types[type][name][language] = leaf;
      });
    });
  });
  return types;
}

// Goes over the tree twice: first to add up the sizes, which fixes where each part starts, then to
// write with one cursor per part. Both passes must count alike, or one part runs into the next.
// The maps' order is already the order the format wants.
Layout layOut(const Image& image, const Types& types) {
  const Bytes& in = image.bytes;
  const SectionHeader& rsrc = image.rsrc.header;
  const SectionHeader& reloc = image.reloc.header;
  const std::uint32_t tableSize = sizeof(ResourceTable), entrySize = sizeof(ResourceEntry);
  // Sizes of the four parts.
  std::uint32_t tables = tableSize, leaves = 0, strings = 0, data = 0;
  auto name = [&](const Key& k) {
    if (k.named) strings += 2 + 2 * static_cast<std::uint32_t>(k.name.size());
  };
  for (const auto& [type, names] : types) {
    name(type);
    // Each type costs an entry in the root and a table of its own. One type, name and language,
    // all numbered, take 16 + 24 + 24 + 8 = 72 bytes of tables; with a 16-byte data entry and 5
    // bytes of data padded to 8, the section is 96 bytes.
    tables += entrySize + tableSize;
    for (const auto& [n, languages] : names) {
      name(n);
      tables += entrySize + tableSize;
      for (const auto& [language, leaf] : languages) {
        tables += entrySize;
        leaves += sizeof(ResourceData);
        data += align(leaf.size, 8);
      }
    }
  }
  // Names follow one another unpadded; only their part as a whole is rounded, so that the data
  // entries behind it start at a multiple of 8.
  strings = align(strings, 8);
  const std::uint64_t total = std::uint64_t(tables) + leaves + strings + data;
  // Offsets in the section must stay below 2^31, because kHighBit serves as a flag in the entries.
  if (total > 0x7FFFFFFF - rsrc.virtualAddress) throw failure("would grow beyond 2 GiB");
  const std::uint32_t rsrcSize = static_cast<std::uint32_t>(total);
  const std::uint32_t rsrcRaw = align(rsrcSize, image.optional.fileAlignment);
  const std::uint32_t rsrcStart = rsrc.rawPointer;

  Layout layout;
  Bytes& out = layout.head;
  // Starts as zeros, so padding and reserved fields need no writing. The resource data itself is
  // left to writeImage.
  out.assign(std::size_t(rsrcStart) + tables + strings + leaves, 0);
  std::copy(in.begin(), in.begin() + rsrcStart, out.begin());

  // The resource section: each table is followed by the tables of its
  // entries, depth first.
  std::uint32_t nextTable = 0, nextString = tables, nextLeaf = tables + strings;
  std::uint32_t nextData = tables + strings + leaves;
  const std::size_t base = rsrcStart;
  // Gives an entry's nameOrId. A named key is written out at each use, even if the same name
  // occurs elsewhere, just as the size pass counted it.
  auto keyValue = [&](const Key& k) -> std::uint32_t {
    if (!k.named) return k.id;
    const std::uint32_t at = nextString;
    store(out, base + at, static_cast<std::uint16_t>(k.name.size()));
    for (std::size_t i = 0; i < k.name.size(); ++i)
      store(out, base + at + 2 + 2 * i, std::uint16_t(k.name[i]));
    nextString += 2 + 2 * static_cast<std::uint32_t>(k.name.size());
    return kHighBit | at;
  };
  // Writes a table for the entries of map and each entry, whose target
  // target(value) gives (it may lay out further tables).
  auto table = [&](const auto& map, auto target) {
    const std::uint32_t at = nextTable;
    ResourceTable header{};
    header.namedCount = static_cast<std::uint16_t>(
        std::count_if(map.begin(), map.end(), [](const auto& e) { return e.first.named; }));
    header.idCount = static_cast<std::uint16_t>(map.size() - header.namedCount);
    store(out, base + at, header);
    // Room for all the entries is reserved before target runs, since target places subtables at
    // nextTable. A root with one type ends at 24, so that type's table starts there.
    nextTable += tableSize + entrySize * static_cast<std::uint32_t>(map.size());
    std::uint32_t entry = at + tableSize;
    for (const auto& [k, value] : map) {
      ResourceEntry e{};
      e.nameOrId = keyValue(k);
      e.target = target(value);
      store(out, base + entry, e);
      entry += entrySize;
    }
  };
  auto subtable = [&](const auto& map, auto target) {
    // Must be taken before table moves nextTable on.
    const std::uint32_t at = nextTable;
    table(map, target);
    return kHighBit | at;
  };
  table(types, [&](const Names& names) {
    return subtable(names, [&](const Languages& languages) {
      return subtable(languages, [&](const Leaf& leaf) {
        const std::uint32_t at = nextLeaf;
        // The data address is an RVA, unlike the other offsets here, which count from the
        // section's start.
        store(out, base + at,
              ResourceData{rsrc.virtualAddress + nextData, leaf.size, leaf.codepage, 0});
        nextLeaf += sizeof(ResourceData);
        // A pointer into `types`, which must stay alive and unchanged until writeImage is done.
        // The order of the pushes is the order of the addresses.
        layout.data.push_back(&leaf);
        nextData += align(leaf.size, 8);
        return at;
      });
    });
  });

  // The headers: .rsrc's new size, .reloc behind it, the image's sizes and
  // the two directories.
  SectionHeader newRsrc = rsrc;
  // The virtual size is exact, while the raw size is rounded up to the file alignment.
  newRsrc.virtualSize = rsrcSize;
  newRsrc.rawSize = rsrcRaw;
  store(out, image.rsrc.at, newRsrc);
  SectionHeader newReloc = reloc;
  // With .rsrc at 0x5000, a size of 0x1234 and an alignment of 0x1000, .reloc goes to 0x7000.
  newReloc.virtualAddress = align(rsrc.virtualAddress + rsrcSize, image.optional.sectionAlignment);
  newReloc.rawPointer = rsrcStart + rsrcRaw;
  store(out, image.reloc.at, newReloc);
  OptionalHeader optional = image.optional;
  optional.sizeOfImage =
      align(newReloc.virtualAddress + reloc.virtualSize, image.optional.sectionAlignment);
  // The difference is signed because the rewritten section can also be smaller than the old one.
  optional.sizeOfInitializedData = static_cast<std::uint32_t>(
      optional.sizeOfInitializedData + (std::int64_t(rsrcRaw) - rsrc.rawSize));
  // The sum must be taken with this field as 0; writeImage fills it in at the end.
  optional.checkSum = 0;
  store(out, image.optionalAt, optional);
  auto directoryAt = [&](int index) { return image.directoriesAt + sizeof(DataDirectory) * index; };
  DataDirectory resources = image.directory(kResourceDirectory);
  resources.size = rsrcSize;
  store(out, directoryAt(kResourceDirectory), resources);
  DataDirectory relocations = image.directory(kRelocationDirectory);
  // Keeps the directory's distance from the start of .reloc. The sections before .rsrc do not
  // move, so the relocation data can stay as it is.
  relocations.virtualAddress =
      relocations.virtualAddress - reloc.virtualAddress + newReloc.virtualAddress;
  store(out, directoryAt(kRelocationDirectory), relocations);
  layout.rsrcEnd = std::size_t(rsrcStart) + rsrcRaw;
  layout.checksumAt = image.optionalAt + offsetof(OptionalHeader, checkSum);
  return layout;
}

// The result does not depend on how the bytes are split over calls: after an odd total, the next
// byte is the high half of the word begun before. Adding 01 and then 02 03 gives 0x01 + 0x0200 +
// 0x03 = 0x204, the same as adding all three at once.
void Checksum::add(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  if (count > 0 && (length_ & 1)) sum_ += std::uint64_t(bytes[i++]) << 8;
  for (; i + 1 < count; i += 2) sum_ += bytes[i] | (bytes[i + 1] << 8);
  if (i < count) sum_ += bytes[i];
  length_ += count;
}

std::uint32_t Checksum::value() const {
  // Works on a copy, so bytes can still be added afterwards. Carries are folded back until 16 bits
  // remain: 0x2FFFF becomes 0x10001, then 2.
  std::uint64_t sum = sum_;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + length_);
}

void writeImage(const std::string& path, const Image& image, const Layout& layout,
                const std::string& like) {
  // Beside the target, so the rename at the end stays within one directory.
  const std::string temporary = path + ".partial";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) throw failure("cannot write " + path);
  Checksum checksum;
  std::size_t at = 0;
  bool ok = true;
  auto put = [&](const std::uint8_t* bytes, std::size_t count) {
    checksum.add(bytes, count);
    // After one failed write the later ones are skipped, and the failure is reported only at the
    // end. The checksum and `at` move on regardless.
    ok = ok && std::fwrite(bytes, 1, count, f) == count;
    at += count;
  };
  static const std::uint8_t zeros[512] = {};
  auto pad = [&](std::size_t to) {
    while (at < to) put(zeros, std::min(sizeof zeros, to - at));
  };
  std::vector<std::uint8_t> chunk(1 << 20);
  try {
    put(layout.head.data(), layout.head.size());
    for (const Leaf* leaf : layout.data) {
      // An empty file name marks a resource that is already in the input.
      if (leaf->file.empty()) {
        put(&image.bytes[leaf->offset], leaf->size);
      } else {
        std::FILE* source = std::fopen(leaf->file.c_str(), "rb");
        if (!source) throw failure("cannot read " + leaf->file);
        std::size_t left = leaf->size, n = 0;
        // Reads no more than the size the layout reserved, even if the file has grown.
        while (left > 0 &&
               (n = std::fread(chunk.data(), 1, std::min(left, chunk.size()), source)) > 0) {
          put(chunk.data(), n);
          left -= n;
        }
        // Bytes still missing mean the file shrank, and one byte more means it grew; either would
        // break the addresses already written. fgetc also returns EOF on an error, hence ferror.
        const bool changed = left > 0 || std::fgetc(source) != EOF || std::ferror(source);
        std::fclose(source);
        if (changed) throw failure("cannot read " + leaf->file + " (did it change?)");
      }
      // This rounds the file offset, while layOut rounded offsets in the section; the two agree
      // when .rsrc starts at a multiple of 8 in the file.
      pad(align(static_cast<std::uint32_t>(at), 8));
    }
    pad(layout.rsrcEnd);
    put(&image.bytes[image.reloc.header.rawPointer], image.reloc.header.rawSize);
    std::uint8_t field[4];
    const std::uint32_t sum = checksum.value();
    // Lowest byte first, as the header stores it: 0x00012345 becomes 45 23 01 00.
    for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(sum >> (8 * i));
    ok = ok && std::fseek(f, static_cast<long>(layout.checksumAt), SEEK_SET) == 0 &&
         std::fwrite(field, 1, 4, f) == 4;
  } catch (...) {
    // Closed before the removal, since some systems refuse to remove an open file.
    std::fclose(f);
    std::remove(temporary.c_str());
    throw;
  }
  // fclose comes first so that it runs even after a failed write. It also flushes the buffer, so a
  // full disk may show only here.
  ok = std::fclose(f) == 0 && ok;
  std::error_code error;
  if (ok) {
    // Read before the rename, because `like` and `path` may be the same file.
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

void addResources(const std::string& in, const std::string& out, const std::vector<Added>& added) {
  Image image;
  try {
    // The input is wholly in memory before any output is written, which lets `out` name the same
    // file.
    image = parseImage(readFile(in));
  } catch (const failure& e) {
    // readFile's message already names the file, and this prefix is how it is told from
    // parseImage's. Changing that wording changes what is reported here.
    if (std::string(e.what()).rfind("cannot read", 0) == 0) throw;
    throw failure(in + " " + e.what());
  }
  Types types = readResources(image);
  const Key language{false, {}, kLanguage};
  for (const Added& a : added) {
    std::error_code error;
    // The size is fixed here, ahead of the layout; writeImage checks the file against it while
    // copying.
    const auto size = std::filesystem::file_size(a.file, error);
    if (error) throw failure("cannot read " + a.file);
    if (size > 0x7FFFFFFF) throw failure(a.file + " is too big for a resource");
    Languages& languages = types[a.type][a.name];
    // Looks for this language only, so the same type and name in another language is no conflict.
    // Earlier additions are in the map too, so asking for one resource twice also fails.
    if (languages.count(language))
      throw failure(in + " has a resource " + describe(a.type) + " " + describe(a.name) +
                    " already");
    Leaf leaf;
    leaf.size = static_cast<std::uint32_t>(size);
    leaf.file = a.file;
    languages[language] = leaf;
  }
  // The temporary Layout lives until writeImage returns, and `types`, which it points into, lives
  // longer.
  writeImage(out, image, layOut(image, types), in);
}

}  // namespace pe
