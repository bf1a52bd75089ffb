// Adding resources to a linked Windows program (i686 or x86_64, as our
// linker makes them), for the pe-resources tool (pe_resources_main.cpp
// says what it does and refuses). Three steps: parseImage reads the
// headers and checks that the program can take resources this way,
// readResources its resource tree, layOut the new resource section and
// headers, and writeImage streams the result to a file, the added
// resources straight from theirs. The layout structures below are the
// format's, as stored (little-endian), read and written with load and
// store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the structures are read as stored");

using Bytes = std::vector<std::uint8_t>;

// A program that cannot take the resources, a file that cannot be read
// or written; the text says which and why.
struct failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The structure T stored at `at` (a failure when it is cut short).
template <class T>
T load(const Bytes& bytes, std::size_t at) {
  T value;
  if (at > bytes.size() || bytes.size() - at < sizeof value) throw failure("is cut short");
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}
template <class T>
void store(Bytes& bytes, std::size_t at, const T& value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

#pragma pack(push, 1)
// The DOS header's only field of interest: where the PE header starts.
constexpr std::size_t kPeHeaderPointer = 0x3C;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"

// The COFF file header, after the signature.
struct FileHeader {
  std::uint16_t machine;
  std::uint16_t sectionCount;
  std::uint32_t timeDateStamp;
  std::uint32_t symbolTable;
  std::uint32_t symbolCount;
  std::uint16_t optionalHeaderSize;
  std::uint16_t characteristics;
};
static_assert(sizeof(FileHeader) == 20);

constexpr std::uint16_t kMachineI386 = 0x14C, kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x10B, kMagicPe32Plus = 0x20B;

// The optional header up to the fields whose size differs between PE32
// and PE32+ (the stack and heap sizes). PE32's base of data and 32-bit
// image base take the place of PE32+'s 64-bit image base.
struct OptionalHeader {
  std::uint16_t magic;
  std::uint8_t linkerMajor, linkerMinor;
  std::uint32_t sizeOfCode;
  std::uint32_t sizeOfInitializedData;
  std::uint32_t sizeOfUninitializedData;
  std::uint32_t entryPoint;
  std::uint32_t baseOfCode;
  std::uint8_t imageBase[8];
  std::uint32_t sectionAlignment;
  std::uint32_t fileAlignment;
  std::uint16_t versions[6];
  std::uint32_t win32Version;
  std::uint32_t sizeOfImage;
  std::uint32_t sizeOfHeaders;
  std::uint32_t checkSum;
  std::uint16_t subsystem;
  std::uint16_t dllCharacteristics;
};
static_assert(sizeof(OptionalHeader) == 72);
// After it: the four stack and heap sizes (4 or 8 bytes each), the loader
// flags, the count of data directories, and the directories.
constexpr std::size_t stackAndHeapSizes(bool plus) { return plus ? 32 : 16; }

struct DataDirectory {
  std::uint32_t virtualAddress;
  std::uint32_t size;
};
static_assert(sizeof(DataDirectory) == 8);
constexpr int kResourceDirectory = 2, kSecurityDirectory = 4, kRelocationDirectory = 5;

struct SectionHeader {
  char name[8];
  std::uint32_t virtualSize;
  std::uint32_t virtualAddress;
  std::uint32_t rawSize;
  std::uint32_t rawPointer;
  std::uint32_t relocations, lineNumbers;
  std::uint16_t relocationCount, lineNumberCount;
  std::uint32_t characteristics;
};
static_assert(sizeof(SectionHeader) == 40);

// The resource directory: a table of each level (type, name, language),
// its named entries first, then its numbered ones.
struct ResourceTable {
  std::uint32_t characteristics;
  std::uint32_t timeDateStamp;
  std::uint16_t majorVersion, minorVersion;
  std::uint16_t namedCount, idCount;
};
static_assert(sizeof(ResourceTable) == 16);
// nameOrId: a number, or kHighBit and the offset of a name (a 16-bit
// length and UTF-16 code units); target: kHighBit and the offset of the
// next level's table, or (at the last level) the offset of a data entry.
struct ResourceEntry {
  std::uint32_t nameOrId;
  std::uint32_t target;
};
static_assert(sizeof(ResourceEntry) == 8);
struct ResourceData {
  std::uint32_t dataAddress;  // an RVA
  std::uint32_t size;
  std::uint32_t codepage;
  std::uint32_t reserved;
};
static_assert(sizeof(ResourceData) == 16);
constexpr std::uint32_t kHighBit = 0x80000000u;
#pragma pack(pop)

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
  bool operator==(const Key& other) const {
    return named == other.named && (named ? name == other.name : id == other.id);
  }
};
// A number (1 to 65535) or a name (letters, digits and '_', stored in
// capitals, as the resource compiler stores them); std::invalid_argument
// otherwise.
Key parseKey(const std::string& text);
std::string describe(const Key& key);

// The language the resource compiler gives a script without a LANGUAGE
// statement (U.S. English): the added resources' language.
constexpr std::uint16_t kLanguage = 0x409;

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

// A section header and where it is stored.
struct Section {
  std::size_t at = 0;
  SectionHeader header{};
};

struct Image {
  Bytes bytes;
  std::size_t optionalAt = 0;     // the optional header
  std::size_t directoriesAt = 0;  // its data directories
  OptionalHeader optional{};
  std::uint32_t directoryCount = 0;
  Section rsrc, reloc;  // the last two sections
  DataDirectory directory(int index) const {
    return load<DataDirectory>(bytes, directoriesAt + sizeof(DataDirectory) * index);
  }
};

// The headers, checked: stripped, unsigned, its last two sections .rsrc
// and .reloc with nothing behind them, nothing else pointing into them.
Image parseImage(Bytes bytes);
// The resource tree: type, name, language.
Types readResources(const Image& image);

// The new image: its bytes up to the resource data (headers with the new
// sizes, the sections before .rsrc and the resource directory), then the
// data of `data` in order, each padded to 8 bytes, zeros up to `rsrcEnd`,
// and .reloc as it was. The checksum field reads 0.
struct Layout {
  Bytes head;
  std::vector<const Leaf*> data;
  std::size_t rsrcEnd = 0;
  std::size_t checksumAt = 0;
};
// The linker's layout of `types`: the tables (each followed by those of its
// entries, depth first), the names, the data entries, the data, each at a
// multiple of 8 bytes.
Layout layOut(const Image& image, const Types& types);

// Writes the laid-out image to `path` under a temporary name, with the
// checksum summed on the way, and renames it over path (which may be the
// input); `like` gives the permissions.
void writeImage(const std::string& path, const Image& image, const Layout& layout,
                const std::string& like);

// The image's checksum as it is stored: the one's-complement sum of its
// 16-bit words (the checksum field counts as 0), plus its length.
class Checksum {
 public:
  void add(const std::uint8_t* bytes, std::size_t count);
  std::uint32_t value() const;

 private:
  std::uint64_t sum_ = 0;
  std::uint64_t length_ = 0;
};

struct Added {
  Key type, name;
  std::string file;
};
// The whole tool: `in` with the `added` resources (language kLanguage,
// code page 0) written to `out`; a failure leaves `out` as it was.
void addResources(const std::string& in, const std::string& out, const std::vector<Added>& added);

}  // namespace pe
