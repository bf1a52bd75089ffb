# Windows x86_64 programs with MinGW-w64: the win64 tree builds only the
# shipped 64bitrunning.exe, so it gets the shipped programs' settings and
# the Win32 thread model (it has no tests that would need POSIX threads).
set(ZET_MINGW_ARCH x86_64)
set(ZET_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/shipped-settings.cmake)
