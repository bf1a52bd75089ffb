# Size settings of the shipped programs, included by their toolchain files
# so that everything compiled for them (the libraries too) gets the same.
# The test trees do not include this file.

# Link-time optimisation: the linker sees the whole program, inlines across
# files and drops what no path reaches. CMake uses gcc-ar for the libraries.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
# ...also for GoogleTest's targets, which the programs' tree defines but
# never builds (their older CMake policy would warn about the setting).
set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)

# Compile options of everything built for the shipped programs; the
# project's CMakeLists.txt and packaging/relink add them.
# - Every C++ file instantiates the library templates it uses instead of
#   linking the library's prebuilt instantiations (runtime/no_extern_templates.h).
get_filename_component(zet_runtime_dir ${CMAKE_CURRENT_LIST_DIR}/../runtime ABSOLUTE)
# - The C++ code has no jump tables: a switch becomes a chain of comparisons
#   instead of a table of absolute addresses, each of which needs a
#   relocation; the carried programs come out about 0.8 KB smaller in
#   setup.exe's stream. (The LZMA coder, in C, keeps its tables.)
set(ZET_SHIPPED_COMPILE_OPTIONS
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include \"${zet_runtime_dir}/no_extern_templates.h\">"
  "$<$<COMPILE_LANGUAGE:CXX>:-fno-jump-tables>")

# Linked into every shipped program (runtime/): the terminate handler that
# does without the demangler, and the C++ library's throw helpers without
# its string machinery.
set(ZET_SHIPPED_RUNTIME_SOURCES
  ${zet_runtime_dir}/terminate_handler.cpp
  ${zet_runtime_dir}/throw_helpers.cpp)

# Link options of the programs that link those pieces. i686 (DWARF
# unwinding): under link-time optimisation GCC gives a C++ function whose
# only exception handling is a cleanup the C personality routine, whose
# file in libgcc_eh costs each program about 1.5 KB. The C++ routine runs
# such a frame's cleanups alike (the tables are the same; without
# link-time optimisation the same frames get the C++ routine), so the link
# points the one at the other. runtime/tests/unwind_probe.cpp raises
# through such frames in a program built with these settings.
if(ZET_MINGW_ARCH STREQUAL "i686")
  set(ZET_SHIPPED_RUNTIME_LINK_OPTIONS "-Wl,--defsym=___gcc_personality_v0=___gxx_personality_v0")
  # The runtime they share at the same addresses in each of them, so that
  # setup.exe's stream, which carries three of them, holds it about once
  # (the script says how): 8.9 KB less of that stream.
  set(ZET_SHIPPED_LAYOUT ${CMAKE_CURRENT_LIST_DIR}/shipped-layout-i686.ld)
  list(APPEND ZET_SHIPPED_RUNTIME_LINK_OPTIONS "-Wl,-T,${ZET_SHIPPED_LAYOUT}")
endif()

# One link-time partition. GCC 12 for MinGW stops with an internal error
# (binds_to_current_def_p, in the dead-store pass) on the library's
# allocation templates once installer.exe has grown past a certain mix of
# them; with one partition it does not, and the programs are small enough
# to be optimised whole (installer.exe came out 512 bytes smaller).
list(APPEND ZET_SHIPPED_RUNTIME_LINK_OPTIONS -flto-partition=one)
