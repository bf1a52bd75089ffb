# The shipped Windows i686 programs (installer.exe, frontend.exe,
# uninstall.exe, setup.exe): the programs/ tree inside the win32 tree, and
# scripts/build-installer's relink of a product's programs. They use the
# Win32 thread model, which spares them winpthreads: none of them starts a
# std::thread (threads are started through common/platform/thread.h, on
# the platform's own calls). The tests stay in the win32 tree
# (toolchain-mingw-i686.cmake).
set(ZET_MINGW_ARCH i686)
set(ZET_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/shipped-settings.cmake)
