// Diagnostic channels. A message is produced only when its channel has been
// enabled by name; it then goes, as one UTF-8 text, to the current sink.
// Not thread-safe: programs log from their main thread only.
#pragma once

#include "common/text.h"

namespace Log {

// Receives one terminated UTF-8 message; nothing is added to it.
using Sink = void (*)(const char* text);

// Makes sink the current sink; null selects debugOutputSink.
void initialise(Sink sink);
// Adds a copy of the channel name (case-sensitive) to the enabled set.
void enable(const char* channel);
// Formats one message (at most 1,023 bytes, the rest cut) and hands it to
// the sink, but only when the channel is enabled: otherwise the format is
// not even evaluated.
void write(const char* channel, const char* format, ...) ZET_PRINTF(2, 3);
// Forgets every channel and makes debugOutputSink current again.
void shutdown();

// The default sink: the debugger output on Windows (wide, with a narrow
// fallback when the text does not convert), standard error elsewhere.
void debugOutputSink(const char* text);

}  // namespace Log
