// product-check: reads a product's install.properties with the same parser
// as the programs and prints the settings that scripts/build-installer
// needs, one "key=value" line each. Exit 0 when the product can be built,
// 1 with a message on stderr when a required setting is missing, 2 when the
// file cannot be read.
#include "common/install_settings.h"
#include "common/platform/filehandle.h"
#include "common/platform/filemapping.h"

#include <cstdio>
#include <cstring>

namespace {

void print(const char* key, const char* value) { std::printf("%s=%s\n", key, value ? value : ""); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: product-check INSTALL_PROPERTIES\n");
    return 2;
  }
  try {
    InstallSettings settings(argv[1]);
    print("productName", settings.productName);
    print("productDisplayName", settings.productDisplayName);
    print("productGUID", settings.productGUID);
    print("mainExe", settings.mainExe);
    print("uninstallExe", settings.uninstallExe);
    const struct {
      const char* key;
      const char* value;
    } required[] = {{"productGUID", settings.productGUID},
                    {"productName", settings.productName},
                    {"productDisplayName", settings.productDisplayName},
                    {"mainExe", settings.mainExe},
                    {"uninstallExe", settings.uninstallExe}};
    int missing = 0;
    for (const auto& r : required) {
      if (r.value == nullptr || r.value[0] == 0) {
        std::fprintf(stderr, "%s: no %s in the root section\n", argv[1], r.key);
        ++missing;
      }
    }
    // The GUID names the setup pipe ("\\.\pipe\" and the GUID, at most
    // 259 bytes) and one registry key: no separators, nothing too long.
    const char* guid = settings.productGUID ? settings.productGUID : "";
    for (const char* c = guid; *c; ++c) {
      if (*c == '\\' || *c == '/' || static_cast<unsigned char>(*c) < 0x20) {
        std::fprintf(stderr, "%s: productGUID must not contain separators or control characters\n", argv[1]);
        ++missing;
        break;
      }
    }
    if (std::strlen(guid) > 250) {
      std::fprintf(stderr, "%s: productGUID is longer than 250 bytes\n", argv[1]);
      ++missing;
    }
    return missing ? 1 : 0;
  } catch (const FileHandle::open_error&) {
    std::fprintf(stderr, "%s: cannot be opened\n", argv[1]);
  } catch (const FileMapping::zero_sized_file_error&) {
    std::fprintf(stderr, "%s: is empty\n", argv[1]);
  } catch (const zet::exception& e) {
    std::fprintf(stderr, "%s: cannot be read (%s)\n", argv[1], e.name);
  }
  return 2;
}
