// The texts the front end shows for each setup status.
#pragma once

#include <cstdint>

// The text for the code (UTF-8); any code outside 0..10 gets the text of 7.
const char* setupStatusText(std::int32_t status);
