// The property file parser on arbitrary bytes, and InstallSettings loading
// the same bytes as a file. Checks that every text a reader can get is a
// run the parser may store (at most 511 bytes, no line end inside), and
// that the settings hold exactly what the parser stores in the root
// section.
#include "common/exception.h"
#include "common/install_settings.h"
#include "common/property.h"
#include "fuzz/support/quiet_log.h"
#include "fuzz/support/scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property fuzz: %s\n", what);
  std::abort();
}

void checkStoredRun(const char* text) {
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  check(length <= 511, "a stored run is longer than 511 bytes");
  check(std::strpbrk(text, "\r\n") == nullptr, "a stored run holds a line end");
}

// A settings field and the root section's value for its key are the same
// text: both absent, or equal.
void checkField(const char* field, const Property::Section& root, const char* key) {
  checkStoredRun(field);
  const char* parsed = root.get(key);
  check((field == nullptr) == (parsed == nullptr), "settings and parser disagree on presence");
  if (field != nullptr) check(std::strcmp(field, parsed) == 0, "settings and parser disagree");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enableQuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Property parsed;
  parsed.parseUtf8(reinterpret_cast<const char*>(data), size, "fuzz input");
  const Property::Section& root = parsed.section(nullptr);

  static const std::string path = scratchFolder() + "/install.properties";
  writeWholeFile(path, data, size);
  try {
    InstallSettings settings(path.c_str());
    checkField(settings.companyName, root, "companyName");
    checkField(settings.companyDisplayName, root, "companyDisplayName");
    checkField(settings.productName, root, "productName");
    checkField(settings.productDisplayName, root, "productDisplayName");
    checkField(settings.productGUID, root, "productGUID");
    checkField(settings.mainExe, root, "mainExe");
    checkField(settings.uninstallExe, root, "uninstallExe");
    checkField(settings.displayVersion, root, "displayVersion");
    checkField(settings.postInstallExe, root, "postInstallExe");
    const char* major = root.get("versionMajor");
    check(settings.versionMajor == (major ? std::atoi(major) : 0), "versionMajor");
    const char* minor = root.get("versionMinor");
    check(settings.versionMinor == (minor ? std::atoi(minor) : 0), "versionMinor");
  } catch (const zet::exception&) {
    // Only an empty file cannot be mapped.
    check(size == 0, "InstallSettings raised for a non-empty file");
  }
  return 0;
}
