// version-resource: writes the version resource (RT_VERSION, the binary
// VS_VERSIONINFO block that a resource compiler makes of VERSIONINFO) of one
// shipped program from a product's install.properties:
//   version-resource INSTALL_PROPERTIES FILE_NAME DESCRIPTION OUT_FILE
// FILE_NAME is the program's name as shipped, DESCRIPTION what it is
// ("Setup", "Installer", ...): the file description is productDisplayName,
// a blank and DESCRIPTION. Strings: CompanyName (companyDisplayName, left
// out when absent), FileDescription, FileVersion ("major.minor"),
// InternalName and OriginalFilename (FILE_NAME), ProductName
// (productDisplayName), ProductVersion (displayVersion, else the file
// version). The fixed part holds the file version major.minor.0.0 and the
// product version as the leading numbers of displayVersion. The bytes
// depend on nothing but the arguments and the file. Exit 0; 1 when the
// texts are not valid UTF-8 or the output cannot be written; 2 on a usage
// error or an unreadable install.properties.
#include "common/install_settings.h"
#include "common/little_endian.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// UTF-8 to UTF-16; false on a malformed sequence.
bool utf16(const std::string& text, std::u16string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80         ? 0
                      : (lead >> 5) == 6  ? 1
                      : (lead >> 4) == 14 ? 2
                      : (lead >> 3) == 30 ? 3
                                          : -1;
    if (extra < 0 || i + extra >= text.size() + (extra == 0)) return false;
    std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += extra + 1;
  }
  return true;
}

void put16(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 2);
  LittleEndian::store16(&b[b.size() - 2], static_cast<std::uint16_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putText(Bytes& b, const std::u16string& text) {
  for (char16_t c : text) put16(b, c);
  put16(b, 0);
}
void align(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

// One block of the resource: length, value length (in the value's units),
// type (1 text, 0 binary), the key, the value and the children, each
// started on a 32-bit boundary. The length leaves out padding at the end.
Bytes block(const std::u16string& key, const Bytes& value, std::uint16_t valueLength,
            std::uint16_t type, const std::vector<Bytes>& children = {}) {
  Bytes b;
  put16(b, 0);
  put16(b, valueLength);
  put16(b, type);
  putText(b, key);
  align(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    align(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  LittleEndian::store16(&b[0], static_cast<std::uint16_t>(b.size()));
  return b;
}

Bytes stringBlock(const std::u16string& key, const std::u16string& text) {
  Bytes value;
  putText(value, text);
  return block(key, value, static_cast<std::uint16_t>(text.size() + 1), 1);
}

std::uint32_t clamp16(std::int32_t v) {
  return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(v);
}

// The leading "a.b.c.d" numbers of a version text, missing parts 0.
void versionNumbers(const std::string& text, std::uint32_t parts[4]) {
  std::size_t i = 0;
  for (int n = 0; n < 4; ++n) {
    parts[n] = 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
      i = text.size();
      continue;
    }
    std::uint32_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<std::uint32_t>(text[i++] - '0');
      if (v > 0xFFFF) v = 0xFFFF;
    }
    parts[n] = v;
    i = i < text.size() && text[i] == '.' ? i + 1 : text.size();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: version-resource INSTALL_PROPERTIES FILE_NAME DESCRIPTION OUT_FILE\n");
    return 2;
  }
  std::string company, product, display, major, minor;
  std::uint32_t fileMajor = 0, fileMinor = 0;
  try {
    InstallSettings settings(argv[1]);
    company = settings.companyDisplayName ? settings.companyDisplayName : "";
    product = settings.productDisplayName ? settings.productDisplayName : "";
    display = settings.displayVersion ? settings.displayVersion : "";
    fileMajor = clamp16(settings.versionMajor);
    fileMinor = clamp16(settings.versionMinor);
  } catch (const zet::exception& e) {
    std::fprintf(stderr, "%s: cannot be read (%s)\n", argv[1], e.name);
    return 2;
  }
  const std::string fileVersion = std::to_string(fileMajor) + "." + std::to_string(fileMinor);
  const std::string description = product.empty() ? argv[3] : product + " " + argv[3];
  const struct {
    const char* key;
    std::string value;
  } strings[] = {{"CompanyName", company},
                 {"FileDescription", description},
                 {"FileVersion", fileVersion},
                 {"InternalName", argv[2]},
                 {"OriginalFilename", argv[2]},
                 {"ProductName", product},
                 {"ProductVersion", display.empty() ? fileVersion : display}};
  std::vector<Bytes> table;
  for (const auto& s : strings) {
    if (s.value.empty()) continue;
    std::u16string key, value;
    if (!utf16(s.key, key) || !utf16(s.value, value)) {
      std::fprintf(stderr, "%s: %s is not valid UTF-8\n", argv[1], s.key);
      return 1;
    }
    table.push_back(stringBlock(key, value));
  }

  std::uint32_t productParts[4];
  versionNumbers(display.empty() ? fileVersion : display, productParts);
  Bytes fixed;
  put32(fixed, 0xFEEF04BD);  // signature
  put32(fixed, 0x00010000);  // structure version
  put32(fixed, fileMajor << 16 | fileMinor);
  put32(fixed, 0);
  put32(fixed, productParts[0] << 16 | productParts[1]);
  put32(fixed, productParts[2] << 16 | productParts[3]);
  put32(fixed, 0x3F);     // flags mask
  put32(fixed, 0);        // flags
  put32(fixed, 0x40004);  // VOS_NT_WINDOWS32
  put32(fixed, 1);        // VFT_APP
  put32(fixed, 0);        // subtype
  put32(fixed, 0);        // date, high
  put32(fixed, 0);        // date, low

  Bytes translation;
  put16(translation, 0x0409);  // US English
  put16(translation, 1200);    // UTF-16
  const Bytes stringTable = block(u"040904B0", {}, 0, 1, table);
  const Bytes stringInfo = block(u"StringFileInfo", {}, 0, 1, {stringTable});
  const Bytes varInfo = block(u"VarFileInfo", {}, 0, 1, {block(u"Translation", translation, 4, 0)});
  const Bytes info = block(u"VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), 0,
                           {stringInfo, varInfo});

  std::FILE* out = std::fopen(argv[4], "wb");
  bool written = out != nullptr && std::fwrite(info.data(), 1, info.size(), out) == info.size();
  if (out != nullptr && std::fclose(out) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "version-resource: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
