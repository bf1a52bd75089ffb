// Whether a standard stream shows on a terminal (console).
#pragma once

#include <cstdio>

bool isTerminal(std::FILE* stream);
