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
set(ZET_SHIPPED_COMPILE_OPTIONS
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include \"${zet_runtime_dir}/no_extern_templates.h\">")

# Linked into every shipped program (runtime/): the terminate handler that
# does without the demangler, and the C++ library's throw helpers without
# its string machinery.
set(ZET_SHIPPED_RUNTIME_SOURCES
  ${zet_runtime_dir}/terminate_handler.cpp
  ${zet_runtime_dir}/throw_helpers.cpp)
