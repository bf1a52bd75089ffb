// The zetpack command line:
//   zetpack [--quiet] [--verbose] [--jobs N] pack SRC_DIR OUT_FILE
//   zetpack [--quiet] [--verbose] unpack PACK_FILE DEST_DIR
//   zetpack list PACK_FILE
//   zetpack --help
#pragma once

// Exit statuses beyond the unpacker's results 0 to 3 (the usual sysexits
// numbers).
enum ZetpackExit : int {
  kExitOk = 0,
  kExitUsage = 64,       // bad command line
  kExitBadData = 65,     // not a pack, a damaged pack, or a tree a pack cannot hold
  kExitNoInput = 66,     // an input file or folder cannot be read
  kExitOsError = 71,     // memory ran out, or a thread could not be started
  kExitCantCreate = 73,  // the output cannot be created or written
};

// Runs the command; messages go to standard error, listings to standard
// output. Returns the exit status: for unpack the unpacker's result (0, 1,
// 2, 3) or one of ZetpackExit.
int zetpackCommand(int argc, char** argv);
