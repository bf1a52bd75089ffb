# The win32 tree's programs as shipped. The tests are built with the
# POSIX-thread compilers that GoogleTest needs; installer.exe, frontend.exe
# and uninstall.exe are built from the same sources in the programs/
# subtree, with the shipped programs' toolchain and size settings
# (toolchain-mingw-i686-shipped.cmake), and copied into this tree's bin/
# with zet-exports.cmake (the libraries scripts/build-installer relinks).
# Here they are imported targets, so every test runs exactly what ships.
# unwind_probe, a test program, is built beside them with their settings.
include(ExternalProject)

set(ZET_SHIPPED_PROGRAMS installer frontend uninstall unwind_probe)
set(shipped_dir ${CMAKE_BINARY_DIR}/programs)
set(shipped_copies)
set(shipped_files)
foreach(program ${ZET_SHIPPED_PROGRAMS})
  list(APPEND shipped_files ${shipped_dir}/bin/${program}.exe)
  list(APPEND shipped_copies ${CMAKE_BINARY_DIR}/bin/${program}.exe)
endforeach()

# Under make the subtree's build joins this build's job slots. Its makefiles
# are brought up to date first: only then do they know a program added to
# the list since they were written.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(shipped_build $(MAKE) cmake_check_build_system COMMAND $(MAKE) ${ZET_SHIPPED_PROGRAMS})
else()
  set(shipped_build ${CMAKE_COMMAND} --build ${shipped_dir} --target ${ZET_SHIPPED_PROGRAMS})
endif()

ExternalProject_Add(shipped_programs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${shipped_dir}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-i686-shipped.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel -DZET_PROGRAMS_TREE=ON
  BUILD_COMMAND ${shipped_build}
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
          COMMAND ${CMAKE_COMMAND} -E copy_if_different ${shipped_files} ${CMAKE_BINARY_DIR}/bin/
          COMMAND ${CMAKE_COMMAND} -E copy_if_different ${shipped_dir}/zet-exports.cmake ${CMAKE_BINARY_DIR}/
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${shipped_copies} ${CMAKE_BINARY_DIR}/zet-exports.cmake)

foreach(program ${ZET_SHIPPED_PROGRAMS})
  add_executable(${program} IMPORTED GLOBAL)
  set_target_properties(${program} PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/bin/${program}.exe)
  add_dependencies(${program} shipped_programs)
endforeach()
