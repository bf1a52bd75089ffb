// pe-resources: adds resources to a linked Windows program, so that the
// big ones (installer.exe's packs, setup.exe's carried files) need not go
// through the resource compiler and the linker:
//   pe-resources ADD IN OUT TYPE ID FILE [TYPE ID FILE ...]
// TYPE and ID are each a number (1 to 65535) or a name (letters, digits
// and '_'; stored in capitals, as the resource compiler stores them). Each
// resource gets the language 0x409 (U.S. English), the one the resource
// compiler gives a script without a LANGUAGE statement, and code page 0.
//
// (The work is in pe_resources.cpp; this is the command line.)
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
#include "packaging/pe_resources.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr, "usage: pe-resources ADD IN OUT TYPE ID FILE [TYPE ID FILE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 4) % 3 != 0 || std::strcmp(argv[1], "ADD") != 0) return usage();
  std::vector<pe::Added> added;
  try {
    for (int i = 4; i < argc; i += 3)
      added.push_back({pe::parseKey(argv[i]), pe::parseKey(argv[i + 1]), argv[i + 2]});
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "pe-resources: %s\n", e.what());
    return usage();
  }
  try {
    pe::addResources(argv[2], argv[3], added);
  } catch (const pe::failure& e) {
    std::fprintf(stderr, "pe-resources: %s\n", e.what());
    return 1;
  }
  return 0;
}
