#include "pack/zetpack/command.h"

int main(int argc, char** argv) { return zetpackCommand(argc, argv); }
