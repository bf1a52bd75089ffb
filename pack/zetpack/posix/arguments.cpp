// POSIX only: arguments arrive as UTF-8 already.
#include "pack/zetpack/arguments.h"

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  set(std::vector<std::string>(argv, argv + argc));
}
