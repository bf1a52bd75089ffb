# The shipped programs lean on facts of their compiler and C++ library that
# no documentation promises: the pieces in runtime/ replace libstdc++'s own
# files and the link points the C personality routine at the C++ one
# (runtime/README.md), and packaging/relink takes the objects that
# -save-temps leaves by their file names (packaging/relink/README.md), and
# the i686 programs link with their linker's default script reordered
# (cmake/shipped-layout-i686.ld, from binutils 2.40). They
# were checked with the versions below; any other compiler stops the
# configure step here, so that it is checked before it builds a program
# that ships.
#
# Checked with Debian 12's MinGW-w64 compilers, package gcc-mingw-w64
# 12.2.0-14+deb12u1+25.2+b1 (GCC 12.2.0, which reports itself as 12.0 in
# __GNUC__ and __GNUC_MINOR__) and its libstdc++ (__GLIBCXX__ 20220819),
# binutils-mingw-w64 2.40-2+10.4; i686 and x86_64, both thread models.
set(ZET_CHECKED_GNUC 12.0)
set(ZET_CHECKED_GLIBCXX 20220819)

# Stops the configure step unless COMPILER is the checked GCC with the
# checked libstdc++.
function(zet_check_toolchain_contracts compiler)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/zet-toolchain-probe.cpp)
  file(WRITE ${probe} "#include <bits/c++config.h>\nzet_versions __GNUC__ . __GNUC_MINOR__ __GLIBCXX__\n")
  execute_process(COMMAND ${compiler} -E -P -x c++ ${probe}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT output MATCHES "zet_versions ([0-9]+) \\. ([0-9]+) ([0-9]+)")
    message(FATAL_ERROR "Cannot read the version of ${compiler} and its C++ library:\n${errors}")
  endif()
  set(gnuc ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  set(glibcxx ${CMAKE_MATCH_3})
  if(NOT gnuc STREQUAL ZET_CHECKED_GNUC OR NOT glibcxx STREQUAL ZET_CHECKED_GLIBCXX)
    message(FATAL_ERROR
      "${compiler} is GCC ${gnuc} with libstdc++ ${glibcxx}, but the shipped programs' build was checked "
      "only with GCC ${ZET_CHECKED_GNUC} with libstdc++ ${ZET_CHECKED_GLIBCXX} (Debian 12's gcc-mingw-w64, "
      "which scripts/setup installs). It replaces parts of the C++ library and reads the compiler's "
      "temporary files by name; with another version the programs could link and still behave "
      "differently. To use this compiler, check it as runtime/README.md and packaging/relink/README.md "
      "describe, then put its versions in cmake/toolchain-contracts.cmake.")
  endif()
endfunction()
