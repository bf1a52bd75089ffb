# 64bitrunning.exe's link, for the x86_64 tree (helper64/CMakeLists.txt) and
# packaging/relink: without the C runtime's start-up code and libraries
# (main.cpp says why). The system's loader starts processCheckEntry;
# kernel32 and msvcrt's wcscmp (and the memset the compiler may call) are
# all it imports. Relocations are kept, so the image can move (ASLR).
# Nothing in it raises, and without the C++ runtime nothing could unwind,
# so its handle owners' clean-ups get no landing pads.
function(zet_helper64_program target)
  # Like the other programs it first keeps DLLs beside it from being loaded.
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../common/platform/win32/dll_search.cpp)
  target_compile_options(${target} PRIVATE -fno-exceptions)
  zet_windows_program(${target} NO_CXX_RUNTIME)
  target_link_options(${target} PRIVATE -nostdlib -Wl,--entry,processCheckEntry -Wl,--enable-reloc-section)
  target_link_libraries(${target} PRIVATE kernel32 msvcrt)
endfunction()
