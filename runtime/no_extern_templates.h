// Included before everything else in the shipped programs' C++ files
// (cmake/shipped-settings.cmake). The C++ library declares its common
// instantiations (std::string, the streams) extern, so every program links
// the library's prebuilt copies: whole files of members, most of them
// unused, kept alive by their unwind tables. Without the declarations each
// file instantiates what it uses and the linker keeps only that. The
// library's configuration header sets the switch unconditionally, so it is
// read first here and the switch turned off after it.
#pragma once

#include <bits/c++config.h>

#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
