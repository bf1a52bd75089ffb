// The log file that a deployment asks for with /LOG=<file>: every message of
// an enabled channel is appended to it as UTF-8 the moment it is written, so
// the file tells how far a run got even when the run is killed. Programs
// that start one another (the front end, then the installer) append to the
// same file in turn, each opening it anew; the file is shared for reading
// and writing while open.
#pragma once

#include "common/log.h"

namespace LogFile {

// Opens the file at path (UTF-8), creating it when it is missing and
// appending to it otherwise, and makes sink() write there and then hand each
// message on to next (null: nothing more). False when the file cannot be
// opened; sink() then only hands messages on.
bool open(const char* path, Log::Sink next);
// A Log::Sink: appends text to the open file (best effort: a failed write
// must not end the run it reports on), then calls the next sink.
void sink(const char* text);
// Closes the file; later messages only go to the next sink.
void close();

}  // namespace LogFile
