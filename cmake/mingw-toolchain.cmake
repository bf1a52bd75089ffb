# MinGW-w64 cross build for ZET_MINGW_ARCH (set by the toolchain file that
# includes this one). The POSIX thread model compilers are used because
# GoogleTest needs std::mutex; everything is linked statically so no runtime
# DLL has to travel with any program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZET_MINGW_ARCH})
set(ZET_TRIPLE ${ZET_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER   ${ZET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZET_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
