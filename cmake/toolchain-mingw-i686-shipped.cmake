# The shipped Windows i686 programs (installer.exe, frontend.exe,
# uninstall.exe): the programs/ tree inside the win32 tree, and
# scripts/build-installer's relink of a product's installer.exe and
# frontend.exe. The tests stay in the win32 tree (toolchain-mingw-i686.cmake).
set(ZET_MINGW_ARCH i686)
set(ZET_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/shipped-settings.cmake)
