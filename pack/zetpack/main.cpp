/*
 * Runs zetpackCommand on UTF-8 arguments and exits with its status.
 */
#include "pack/zetpack/arguments.h"
#include "pack/zetpack/command.h"

int main(int argc, char** argv) {
  Utf8Arguments arguments(argc, argv);
  return zetpackCommand(arguments.count(), arguments.values());
}
