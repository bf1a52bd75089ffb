/*
 * Builds a pack in memory: a 16-byte header, the files' bytes in turn, zeros up to a multiple of
 * 4, then the directory, whose records are gathered in a second buffer during the same pass. The
 * header is filled in last, because it holds the finished directory's checksum and size. The
 * directory is found again by counting that size back from the end of the pack, so nothing may be
 * appended behind it. A test that edits the directory calls resealDirectory to make the checksum
 * match again.
 */
#include "tests/support/test_pack.h"

#include "common/little_endian.h"
#include "pack/checksum.h"
#include "pack/lzma_codec.h"

#include <stdexcept>

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Grows first and takes data() afterwards, since resizing may move the buffer.
  out.resize(out.size() + 2);
  LittleEndian::store16(out.data() + out.size() - 2, static_cast<std::uint16_t>(value));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  LittleEndian::store32(out.data() + out.size() - 4, value);
}

void setU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  LittleEndian::store32(out.data() + at, value);
}

std::uint32_t getU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return LittleEndian::load32(bytes.data() + at);
}

std::vector<std::uint8_t> compressed(const std::string& content) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
  // The extra room is for content whose encoded form is longer than itself, and gives empty
  // content a buffer too.
  std::vector<std::uint8_t> stored(content.size() + 1029);
  std::size_t written = 0;
  // One encoder for all tests: setting up its match finder is costly.
  static LzmaEncoder encoder;
  if (encoder.encode(data, content.size(), stored.data(), stored.size(), written) != 0) {
    throw std::runtime_error("test data does not compress");
  }
  stored.resize(written);
  return stored;
}

}  // namespace

TestPackEntry folderEntry(const std::string& name) {
  TestPackEntry e;
  e.name = name;
  e.folder = true;
  return e;
}

TestPackEntry fileEntry(const std::string& name, const std::string& content) {
  TestPackEntry e = storedEntry(name, content);
  e.compress = true;
  return e;
}

TestPackEntry storedEntry(const std::string& name, const std::string& content) {
  TestPackEntry e;
  e.name = name;
  e.content = content;
  return e;
}

std::vector<std::uint8_t> buildTestPack(const std::vector<TestPackEntry>& entries,
                                        NamePadding padding) {
  // The header's room is reserved at once, so that pack.size() is the true offset of the next
  // file's bytes; the first file starts at 16.
  std::vector<std::uint8_t> pack(16, 0);
  std::vector<std::uint8_t> directory;
  for (const TestPackEntry& e : entries) {
    std::uint16_t flags = 1;
    std::uint32_t checksum = 0, offset = 0, size = 0, storedSize = 0;
    if (!e.folder) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(e.content.data());
      const std::vector<std::uint8_t> stored =
          e.compress ? compressed(e.content)
                     : std::vector<std::uint8_t>(data, data + e.content.size());
      flags = e.compress ? 2 : 0;
      // Taken over the original content, also when the compressed form is what gets stored.
      checksum = packChecksum(data, e.content.size());
      offset = static_cast<std::uint32_t>(pack.size());
      size = static_cast<std::uint32_t>(e.content.size());
      storedSize = static_cast<std::uint32_t>(stored.size());
      pack.insert(pack.end(), stored.begin(), stored.end());
    }
    const std::size_t length = e.name.size();
    // The two rules differ only when length + 1 is a multiple of 4: a name of 3 gets 4 zeros in
    // the one and none in the other, while a name of 5 gets 2 in both.
    const std::size_t zeros =
        padding == NamePadding::kFormat ? 4 - (length + 1) % 4 : 3 - length % 4;
    const std::size_t nameField = length + 1 + zeros;
    // A record's length counts its fixed fields, two of 2 bytes and four of 4, which make 20. The
    // name "abc" with 4 zeros takes 8 more, so 28 is written.
    putU16(directory, static_cast<std::uint32_t>(20 + nameField));
    // A replacement changes the record only, not the data already placed. It goes in before the
    // directory checksum is computed, so a pack with a wrong field still has a matching checksum.
    putU16(directory, e.flags.value_or(flags));
    putU32(directory, e.checksum.value_or(checksum));
    putU32(directory, e.dataOffset.value_or(offset));
    putU32(directory, e.size.value_or(size));
    putU32(directory, e.storedSize.value_or(storedSize));
    directory.insert(directory.end(), e.name.begin(), e.name.end());
    // Writes the terminator and the padding together.
    directory.insert(directory.end(), nameField - length, 0);
  }
  while (pack.size() % 4 != 0) pack.push_back(0);
  pack.insert(pack.end(), directory.begin(), directory.end());
  setU32(pack, 0, 0x5054455A);  // "ZETP"
  setU32(pack, 4, 0x00010000);
  setU32(pack, 8, packChecksum(directory.data(), directory.size()));
  setU32(pack, 12, static_cast<std::uint32_t>(directory.size()));
  return pack;
}

std::uint32_t directoryStart(const std::vector<std::uint8_t>& pack) {
  return static_cast<std::uint32_t>(pack.size()) - getU32(pack, 12);
}

void resealDirectory(std::vector<std::uint8_t>& pack) {
  // A directory size larger than the pack would make the subtraction in directoryStart wrap around
  // to a huge offset; such a pack is left as it is.
  if (getU32(pack, 12) > pack.size()) return;
  const std::uint32_t start = directoryStart(pack);
  setU32(pack, 8, packChecksum(pack.data() + start, pack.size() - start));
}

std::string bytesToString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void RecordingListener::onFile(const char* destination, const char* name) {
  calls.push_back(std::string("F ") + destination + "|" + name);
}
void RecordingListener::onDirectory(const char* destination, const char* relativePath) {
  calls.push_back(std::string("D ") + destination + "|" + relativePath);
}
void RecordingListener::onProgress(std::uint32_t position, std::uint32_t packSize) {
  calls.push_back("P " + std::to_string(position) + "/" + std::to_string(packSize));
}
