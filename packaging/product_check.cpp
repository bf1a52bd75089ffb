// product-check: reads a product's install.properties with the same parser
// as the programs, so that the scripts see the file as the programs do.
//   product-check INSTALL_PROPERTIES
//     prints the settings that scripts/build-installer needs, one
//     "key=value" line each. Exit 0 when the product can be built, 1 with a
//     message on stderr when a required setting is missing or unusable.
//   product-check --get KEY INSTALL_PROPERTIES
//     prints the value of KEY in the root section and a line end. Exit 0
//     when the key is present (an empty value is present), 1 with a message
//     on stderr when it is absent.
// Both exit 2 when the file cannot be read or the arguments are wrong.
#include "common/install_settings.h"
#include "common/platform/filehandle.h"
#include "common/platform/filemapping.h"
#include "common/property.h"

#include <cstdio>
#include <cstring>

namespace {

void print(const char* key, const char* value) { std::printf("%s=%s\n", key, value ? value : ""); }

int printValue(const char* key, const char* fileName) {
  Property property;
  property.load(fileName);
  const char* value = property.section(nullptr).get(key);
  if (value == nullptr) {
    std::fprintf(stderr, "%s: no %s in the root section\n", fileName, key);
    return 1;
  }
  std::printf("%s\n", value);
  return 0;
}

int check(const char* fileName) {
  InstallSettings settings(fileName);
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
      std::fprintf(stderr, "%s: no %s in the root section\n", fileName, r.key);
      ++missing;
    }
  }
  // The GUID names the setup pipe ("\\.\pipe\" and the GUID, at most
  // 259 bytes) and one registry key: no separators, nothing too long.
  const char* guid = settings.productGUID ? settings.productGUID : "";
  for (const char* c = guid; *c; ++c) {
    if (*c == '\\' || *c == '/' || static_cast<unsigned char>(*c) < 0x20) {
      std::fprintf(stderr, "%s: productGUID must not contain separators or control characters\n",
                   fileName);
      ++missing;
      break;
    }
  }
  if (std::strlen(guid) > 250) {
    std::fprintf(stderr, "%s: productGUID is longer than 250 bytes\n", fileName);
    ++missing;
  }
  return missing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool get = argc == 4 && std::strcmp(argv[1], "--get") == 0;
  if (!get && (argc != 2 || argv[1][0] == '-')) {
    std::fprintf(stderr,
                 "usage: product-check INSTALL_PROPERTIES\n"
                 "       product-check --get KEY INSTALL_PROPERTIES\n");
    return 2;
  }
  const char* fileName = get ? argv[3] : argv[1];
  try {
    return get ? printValue(argv[2], fileName) : check(fileName);
  } catch (const FileHandle::open_error&) {
    std::fprintf(stderr, "%s: cannot be opened\n", fileName);
  } catch (const FileMapping::zero_sized_file_error&) {
    std::fprintf(stderr, "%s: is empty\n", fileName);
  } catch (const zet::exception& e) {
    std::fprintf(stderr, "%s: cannot be read (%s)\n", fileName, e.name);
  }
  return 2;
}
