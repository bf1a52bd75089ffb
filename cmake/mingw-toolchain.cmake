# MinGW-w64 cross build for ZET_MINGW_ARCH with the thread model
# ZET_MINGW_THREADS (both set by the toolchain file that includes this one).
# The test tree uses the POSIX thread model compilers because GoogleTest's
# std::mutex and the tests' std::thread need them; the shipped programs
# use the Win32 thread model, which spares them winpthreads. Everything is
# linked statically so no runtime DLL has to travel with any program.
if(NOT ZET_MINGW_THREADS)
  set(ZET_MINGW_THREADS posix)
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZET_MINGW_ARCH})
set(ZET_TRIPLE ${ZET_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER   ${ZET_TRIPLE}-gcc-${ZET_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${ZET_TRIPLE}-g++-${ZET_MINGW_THREADS})
set(CMAKE_RC_COMPILER  ${ZET_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
