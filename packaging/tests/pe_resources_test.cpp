// pe-resources' library on small programs made here from the format's
// rules (beside pe_resources_test.sh, which compares it with the linker):
// what it adds reads back through the directory as a loader walks it,
// adding in two steps gives the bytes of adding in one, the headers
// follow the moved .reloc, and the programs it must refuse are refused
// without an output.
#include "packaging/pe_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using pe::Bytes;

// Both alignments are written into the headers and used to place sections, and the relocation test
// rounds with them, so changing either one moves every expected offset.
constexpr std::uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000;
// These bytes are only compared, never interpreted: the relocation test looks for them unchanged
// at the new place of .reloc. Their count is also the section's virtual size and the directory's
// size.
const Bytes kRelocations = {0x00, 0x10, 0,    0,    12,   0,
                            0,    0,    0x10, 0x30, 0x20, 0x30};  // one block, two entries

struct Machine {
  const char* name;
  std::uint16_t machine, magic;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Machine;
// without it, a failing parameter would be printed as raw bytes.
void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }
const Machine kMachines[] = {{"i686", pe::kMachineI386, pe::kMagicPe32},
                             {"x86_64", pe::kMachineAmd64, pe::kMagicPe32Plus}};

// Each flag spoils the otherwise acceptable program in one way that addResources must refuse. The
// refusal test sets the flags by position, so their order matters.
struct Fixture {
  bool signedImage = false;
  bool symbols = false;
  bool trailing = false;
};

// A program as our linker lays one out: headers, .text, an empty .rsrc and
// .reloc, stripped, 16 data directories.
Bytes makeProgram(const Machine& m, const Fixture& fixture = {}) {
  const bool plus = m.magic == pe::kMagicPe32Plus;
  const std::size_t peAt = 0x40, fileHeaderAt = peAt + 4,
                    optionalAt = fileHeaderAt + sizeof(pe::FileHeader);
  // pe::OptionalHeader ends before the stack and heap sizes, whose width depends on the magic: 16
  // bytes in PE32, 32 in PE32+. The 8 bytes after them are the loader flags and the directory
  // count.
  const std::size_t directoriesAt =
      optionalAt + sizeof(pe::OptionalHeader) + pe::stackAndHeapSizes(plus) + 8;
  const std::size_t sectionsAt = directoriesAt + 16 * sizeof(pe::DataDirectory);
  // Three blocks of 0x200 make 0x600 bytes. The empty .rsrc gets no block, and 0x600 is therefore
  // the end of the file.
  Bytes b(3 * kFileAlignment, 0);  // headers, .text, .reloc
  b[0] = 'M';
  b[1] = 'Z';
  pe::store<std::uint32_t>(b, pe::kPeHeaderPointer, peAt);
  pe::store<std::uint32_t>(b, peAt, pe::kPeSignature);
  pe::FileHeader file{};
  file.machine = m.machine;
  file.sectionCount = 3;
  // Only the pointer is set, to the end of the file; no table is written there. The nonzero field
  // is all that distinguishes this program from the good one.
  file.symbolTable = fixture.symbols ? 0x600 : 0;
  // Covers the data directories too, because headers() finds the section table by adding this size
  // to the start of the optional header.
  file.optionalHeaderSize = static_cast<std::uint16_t>(sectionsAt - optionalAt);
  file.characteristics = 0x0102;
  pe::store(b, fileHeaderAt, file);
  pe::OptionalHeader optional{};
  optional.magic = m.magic;
  optional.sizeOfCode = kFileAlignment;
  optional.sizeOfInitializedData = kFileAlignment;
  optional.entryPoint = optional.baseOfCode = kSectionAlignment;
  optional.sectionAlignment = kSectionAlignment;
  optional.fileAlignment = kFileAlignment;
  // One page for the headers, one for .text at 0x1000, and one at 0x2000 that the empty .rsrc
  // shares with .reloc: the image ends at 0x3000.
  optional.sizeOfImage = 3 * kSectionAlignment;
  optional.sizeOfHeaders = kFileAlignment;
  optional.subsystem = 2;
  pe::store(b, optionalAt, optional);
  // The directory count is the last field before the directories, hence the 4 bytes back.
  pe::store<std::uint32_t>(b, directoriesAt - 4, 16);
  pe::store(b, directoriesAt + 8 * pe::kResourceDirectory,
            pe::DataDirectory{2 * kSectionAlignment, 0});
  pe::store(
      b, directoriesAt + 8 * pe::kRelocationDirectory,
      pe::DataDirectory{2 * kSectionAlignment, static_cast<std::uint32_t>(kRelocations.size())});
  // Unlike the other directories, this one holds a file offset, not an image address. It points at
  // the end of the file, where no signature is written.
  if (fixture.signedImage)
    pe::store(b, directoriesAt + 8 * pe::kSecurityDirectory, pe::DataDirectory{0x600, 8});
  // Arguments come as address then size, while the header stores the size first. The header starts
  // zeroed, so names shorter than its name field are padded with zeros.
  auto section = [&](int index, const char* name, std::uint32_t address, std::uint32_t size,
                     std::uint32_t raw, std::uint32_t rawSize) {
    pe::SectionHeader s{};
    std::memcpy(s.name, name, std::strlen(name));
    s.virtualSize = size;
    s.virtualAddress = address;
    s.rawSize = rawSize;
    s.rawPointer = raw;
    pe::store(b, sectionsAt + sizeof s * index, s);
  };
  section(0, ".text", kSectionAlignment, 0x10, kFileAlignment, kFileAlignment);
  // With no size in memory or in the file, .rsrc starts at the same address and file offset as
  // .reloc. Any resource added therefore forces .reloc to move.
  section(1, ".rsrc", 2 * kSectionAlignment, 0, 2 * kFileAlignment, 0);
  section(2, ".reloc", 2 * kSectionAlignment, static_cast<std::uint32_t>(kRelocations.size()),
          2 * kFileAlignment, kFileAlignment);
  // Sixteen different values, so that a shifted or overwritten .text shows up in the byte
  // comparison.
  for (int i = 0; i < 0x10; ++i) b[kFileAlignment + i] = static_cast<std::uint8_t>(0x90 + i);
  std::copy(kRelocations.begin(), kRelocations.end(), b.begin() + 2 * kFileAlignment);
  // .reloc ends at 0x400 + 0x200 = 0x600, so this byte at 0x600 belongs to no section.
  if (fixture.trailing) b.push_back(0);
  return b;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}
Bytes readBytes(const std::string& path) { return toBytes(readFile(path)); }

// Passes the file on as a path. The cases in the refusal test are built outside its try block, so
// a missing file has to fail inside addResources.
pe::Added added(const std::string& type, const std::string& name, const std::string& file) {
  return {pe::parseKey(type), pe::parseKey(name), file};
}

// The program's headers as a loader reads them.
struct Headers {
  pe::OptionalHeader optional;
  std::vector<pe::SectionHeader> sections;
  std::vector<pe::DataDirectory> directories;
};
Headers headers(const Bytes& b) {
  Headers h{};
  const std::size_t peAt = pe::load<std::uint32_t>(b, pe::kPeHeaderPointer);
  const auto file = pe::load<pe::FileHeader>(b, peAt + 4);
  const std::size_t optionalAt = peAt + 4 + sizeof file;
  h.optional = pe::load<pe::OptionalHeader>(b, optionalAt);
  const std::size_t directoriesAt = optionalAt + sizeof h.optional +
                                    pe::stackAndHeapSizes(h.optional.magic == pe::kMagicPe32Plus) +
                                    8;
  // Reads 16 directories without looking at the count field, which holds for programs from
  // makeProgram; a fixture with fewer would need this changed.
  for (int i = 0; i < 16; ++i)
    h.directories.push_back(pe::load<pe::DataDirectory>(b, directoriesAt + 8 * i));
  for (int i = 0; i < file.sectionCount; ++i)
    h.sections.push_back(
        pe::load<pe::SectionHeader>(b, optionalAt + file.optionalHeaderSize + 40 * i));
  return h;
}

// One resource as a loader finds it: type, name and language looked up
// level by level through the directory, then the data entry.
struct Found {
  std::string keys;  // the entries' keys in directory order, "type/name/language ..."
  std::vector<Bytes> data;
};
// Expects .rsrc to be the last section but one, as makeProgram lays it out. The check below is an
// EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
Found walk(const Bytes& b) {
  const Headers h = headers(b);
  const pe::SectionHeader& rsrc = h.sections[h.sections.size() - 2];
  EXPECT_EQ(h.directories[pe::kResourceDirectory].virtualAddress, rsrc.virtualAddress);
  const std::size_t base = rsrc.rawPointer;
  Found found;
  // A key with the high bit set is an offset to a counted UTF-16 string without a terminator;
  // otherwise it is the number itself, such as 1033. Narrowing each unit to char is right for
  // ASCII names only.
  auto keyText = [&](std::uint32_t value) {
    if (!(value & pe::kHighBit)) return std::to_string(value);
    const std::size_t at = base + (value & ~pe::kHighBit);
    std::string text;
    for (int i = 0; i < pe::load<std::uint16_t>(b, at); ++i)
      text += static_cast<char>(pe::load<std::uint16_t>(b, at + 2 + 2 * i));
    return text;
  };
  // Named and numbered entries follow the 16-byte table in one run of 8-byte entries, so reading
  // both counts together keeps the directory's own order, which the tests compare.
  auto entries = [&](std::uint32_t offset) {
    const auto table = pe::load<pe::ResourceTable>(b, base + offset);
    std::vector<pe::ResourceEntry> list;
    for (int i = 0; i < table.namedCount + table.idCount; ++i)
      list.push_back(pe::load<pe::ResourceEntry>(b, base + offset + 16 + 8 * i));
    return list;
  };
  // Targets of the type and name levels carry the high bit to mark a subdirectory, so it is masked
  // off. A language's target has no such bit and leads straight to the data entry.
  for (const auto& type : entries(0)) {
    for (const auto& name : entries(type.target & ~pe::kHighBit)) {
      for (const auto& language : entries(name.target & ~pe::kHighBit)) {
        found.keys += keyText(type.nameOrId) + "/" + keyText(name.nameOrId) + "/" +
                      keyText(language.nameOrId) + " ";
        const auto data = pe::load<pe::ResourceData>(b, base + language.target);
        // Table offsets count from the section's start, but a data address counts from the
        // image's. With .rsrc at 0x2000 in memory and 0x400 in the file, address 0x20A0 is read at
        // 0x4A0.
        const std::size_t at = base + (data.dataAddress - rsrc.virtualAddress);
        found.data.emplace_back(b.begin() + at, b.begin() + at + data.size);
      }
    }
  }
  return found;
}

// The checksum from its definition: 16-bit words summed with the carries
// folded back in, the checksum field left out, plus the file's length.
std::uint32_t checksumOf(const Bytes& b, std::size_t fieldAt) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < b.size(); i += 2) {
    // The field is four bytes, thus two words. The test is by equality, so the field must lie at
    // an even offset.
    if (i == fieldAt || i == fieldAt + 2) continue;
    // In a file of odd length the last byte counts as a word with a zero high half.
    sum += b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
    // One fold per word is enough: the largest sum, 0xFFFF + 0xFFFF = 0x1FFFE, folds to 0xFFFF.
    // For example, 0xFFFF + 2 = 0x10001 becomes 2.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return sum + static_cast<std::uint32_t>(b.size());
}

// GoogleTest makes a new fixture object for each test and machine, so every run starts from its
// own directory and freshly written inputs.
class PeResources : public ::testing::TestWithParam<Machine> {
 protected:
  void SetUp() override {
    writeBytes(dir / "program.exe", makeProgram(GetParam()));
    writeFile(dir / "odd.bin", std::string(3001, 'o'));  // sizes that are no multiple of 8
    writeFile(dir / "small.bin", std::string(17, 's'));
    writeFile(dir / "names.txt", "frontend.exe\ninstaller.exe\n");
  }
  TempDir dir;
};

TEST_P(PeResources, AddedResourcesReadBackInTheFormatsOrderAndTwoStepsGiveTheBytesOfOne) {
  const std::string program = dir / "program.exe";
  pe::addResources(
      program, dir / "one.exe",
      {added("IPRT", "3", dir / "odd.bin"), added("10", "2", dir / "small.bin"),
       added("IPRT", "1", dir / "small.bin"), added("10", "names", dir / "names.txt")});
  // The split leaves work for the second step at both types: IPRT 1 has to go before the existing
  // IPRT 3, and the named entry before the existing number 2. Appending alone would fail the
  // comparison.
  pe::addResources(program, dir / "half.exe",
                   {added("IPRT", "3", dir / "odd.bin"), added("10", "2", dir / "small.bin")});
  pe::addResources(
      dir / "half.exe", dir / "two.exe",
      {added("IPRT", "1", dir / "small.bin"), added("10", "names", dir / "names.txt")});
  const Bytes one = readBytes(dir / "one.exe");
  EXPECT_EQ(one, readBytes(dir / "two.exe"));

  // Named entries first, sorted, then numbers ascending, at every level.
  const Found found = walk(one);
  // The name given as "names" is expected in upper case. 1033 is the language each resource gets,
  // though none was passed.
  EXPECT_EQ(found.keys, "IPRT/1/1033 IPRT/3/1033 10/NAMES/1033 10/2/1033 ");
  // Stops here on a wrong count, since the lines below index the vector.
  ASSERT_EQ(found.data.size(), 4u);
  EXPECT_EQ(found.data[0], readBytes(dir / "small.bin"));
  EXPECT_EQ(found.data[1], readBytes(dir / "odd.bin"));
  EXPECT_EQ(found.data[2], readBytes(dir / "names.txt"));
  EXPECT_EQ(found.data[3], readBytes(dir / "small.bin"));
}

TEST_P(PeResources, RelocationsMoveBehindTheGrownResourceSectionWithTheHeadersFollowing) {
  const Bytes before = readBytes(dir / "program.exe");
  pe::addResources(dir / "program.exe", dir / "out.exe",
                   {added("IPRT", "1", dir / "odd.bin"), added("IPRT", "2", dir / "odd.bin")});
  const Bytes after = readBytes(dir / "out.exe");
  const Headers was = headers(before), is = headers(after);
  ASSERT_EQ(is.sections.size(), 3u);
  const pe::SectionHeader &text = is.sections[0], &rsrc = is.sections[1], &reloc = is.sections[2];
  // .text is untouched, byte for byte.
  EXPECT_EQ(std::memcmp(&text, &was.sections[0], sizeof text), 0);
  EXPECT_TRUE(std::equal(before.begin() + text.rawPointer,
                         before.begin() + text.rawPointer + text.rawSize,
                         after.begin() + text.rawPointer));
  // .rsrc holds two 3001-byte resources and more; file-aligned.
  EXPECT_GT(rsrc.virtualSize, 2u * 3001);
  EXPECT_EQ(rsrc.rawSize % kFileAlignment, 0u);
  EXPECT_GE(rsrc.rawSize, rsrc.virtualSize);
  EXPECT_EQ(is.directories[pe::kResourceDirectory].size, rsrc.virtualSize);
  // .reloc right behind it, at the next section boundary, with the same bytes.
  EXPECT_EQ(reloc.rawPointer, rsrc.rawPointer + rsrc.rawSize);
  // Rounds up to the next page: a .rsrc at 0x2000 of size 0x1800 ends at 0x3800, and (0x3800 +
  // 0xFFF) / 0x1000 * 0x1000 gives 0x4000.
  EXPECT_EQ(reloc.virtualAddress, (rsrc.virtualAddress + rsrc.virtualSize + kSectionAlignment - 1) /
                                      kSectionAlignment * kSectionAlignment);
  EXPECT_EQ(reloc.rawPointer + reloc.rawSize, after.size());
  EXPECT_TRUE(
      std::equal(kRelocations.begin(), kRelocations.end(), after.begin() + reloc.rawPointer));
  // If the directory kept the old address, a loader would take resource data for relocations.
  EXPECT_EQ(is.directories[pe::kRelocationDirectory].virtualAddress, reloc.virtualAddress);
  EXPECT_EQ(is.directories[pe::kRelocationDirectory].size, kRelocations.size());
  // The few relocation bytes fit in one page, so the image ends one section alignment after .reloc
  // starts.
  EXPECT_EQ(is.optional.sizeOfImage, reloc.virtualAddress + kSectionAlignment);
  // The old .rsrc had no bytes in the file, so the growth is the whole new raw size.
  EXPECT_EQ(is.optional.sizeOfInitializedData, was.optional.sizeOfInitializedData + rsrc.rawSize);
  const std::size_t checksumAt = pe::load<std::uint32_t>(after, pe::kPeHeaderPointer) + 4 +
                                 sizeof(pe::FileHeader) + offsetof(pe::OptionalHeader, checkSum);
  EXPECT_EQ(is.optional.checkSum, checksumOf(after, checksumAt));
}

TEST_P(PeResources, RefusesWhatItCannotAddToAndLeavesNoOutput) {
  pe::addResources(dir / "program.exe", dir / "with.exe", {added("IPRT", "1", dir / "small.bin")});
  writeBytes(dir / "signed.exe", makeProgram(GetParam(), {true, false, false}));
  writeBytes(dir / "symbols.exe", makeProgram(GetParam(), {false, true, false}));
  writeBytes(dir / "trailing.exe", makeProgram(GetParam(), {false, false, true}));
  writeFile(dir / "text.exe", "not a program\n");
  // Duplicates are tried both ways: against a resource already in the program, and between two
  // resources of the same call.
  const struct {
    std::string in;
    std::vector<pe::Added> resources;
    std::string message;
  } cases[] = {
      {dir / "with.exe", {added("IPRT", "1", dir / "odd.bin")}, "has a resource IPRT 1 already"},
      {dir / "program.exe",
       {added("10", "5", dir / "small.bin"), added("10", "5", dir / "odd.bin")},
       "has a resource 10 5 already"},
      {dir / "signed.exe", {added("IPRT", "1", dir / "small.bin")}, "is signed"},
      {dir / "symbols.exe", {added("IPRT", "1", dir / "small.bin")}, "has a symbol table"},
      {dir / "trailing.exe",
       {added("IPRT", "1", dir / "small.bin")},
       "has data between or behind its last sections"},
      {dir / "text.exe", {added("IPRT", "1", dir / "small.bin")}, "no MZ header"},
      {dir / "program.exe", {added("IPRT", "1", dir / "missing.bin")}, "cannot read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in + ": " + c.message);
    try {
      // All cases share one output name, so a file left by one case also fails the checks of those
      // after it.
      pe::addResources(c.in, dir / "out.exe", c.resources);
      ADD_FAILURE() << "not refused";
    } catch (const pe::failure& e) {
      // Only pe::failure is caught; another exception type leaves the loop and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.exe"));
    // Also checks that no partly written file stays behind under this name.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.exe.partial"));
  }
}

// The generator puts the machine's name in the test name, where GoogleTest accepts only letters,
// digits and underscores; a new machine's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Machines, PeResources, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
