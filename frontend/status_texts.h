// The texts the front end shows for each setup status.
#pragma once

#include "common/text.h"

#include <cstdint>

// The text for the code (UTF-8); any code outside 0..10 gets the text of 7.
const char* setupStatusText(std::int32_t status);

// What the dialog shows for a failed attempt: the status's text, or, when
// installer ended with a code that is none of its results (unexpectedExit,
// not 0), that it ended unexpectedly and with which code.
Utf8Text failureText(std::int32_t status, std::uint32_t unexpectedExit);

// The reason in words for an exit code of frontend.exe or setup.exe (UTF-8,
// one line, for the log): 0, the SetupStatus codes (their texts, line feeds
// and all) and the codes of frontend/exit_code.h; any other code gets the
// text of 7.
const char* exitCodeText(std::int32_t code);
