# Size settings of the shipped programs, included by their toolchain files
# so that everything compiled for them (the libraries too) gets the same.
# The test trees do not include this file.

# Link-time optimisation: the linker sees the whole program, inlines across
# files and drops what no path reaches. CMake uses gcc-ar for the libraries.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)

# Linked into every shipped program (runtime/): the terminate handler that
# does without the demangler, and the C++ library's throw helpers without
# its string machinery.
set(ZET_SHIPPED_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../runtime/terminate_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../runtime/throw_helpers.cpp)
