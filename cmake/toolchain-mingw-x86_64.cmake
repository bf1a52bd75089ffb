# Windows x86_64 programs with MinGW-w64.
set(ZET_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
