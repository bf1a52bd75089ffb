# Windows i686 with MinGW-w64: the win32 tree (the tests; the shipped
# programs come from its programs/ subtree, see ShippedPrograms.cmake).
set(ZET_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
