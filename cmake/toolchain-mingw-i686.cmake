# Windows i686 programs with MinGW-w64.
set(ZET_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
