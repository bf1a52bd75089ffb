// Turns every log channel on with a sink that drops the text, so that each
// message the readers log is formatted (and its arguments read) without
// slowing the run with output.
#pragma once

void enableQuietLogging();
