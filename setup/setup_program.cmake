# setup.exe links no C or C++ run-time library: its code keeps to kernel32,
# user32 and advapi32, brings its own memset and memcpy, and starts at
# setupEntry. Included by setup/CMakeLists.txt (the tests) and by
# packaging/relink (the shipped program with a product's files).
set(ZET_SETUP_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(zet_setup_source ${ZET_SETUP_DIR}/.. ABSOLUTE)
if(NOT ZET_LZMA_SDK_DIR)
  set(ZET_LZMA_SDK_DIR ${zet_setup_source}/third_party/lzma/7zip/C)
endif()
set(ZET_SETUP_COMPILE_OPTIONS -Wall -Wextra -fno-exceptions -fno-asynchronous-unwind-tables
    -fno-stack-protector -ffunction-sections -fdata-sections
    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti -fno-threadsafe-statics>)

# The stub's parts, for the program and for tests that link them: the
# carried files' decoder with the LZMA SDK's LZMA2 decoder and x86 filter,
# compiled here with the stub's own settings.
function(zet_setup_library target)
  add_library(${target} STATIC
    ${ZET_SETUP_DIR}/win32/path_text.cpp
    ${ZET_SETUP_DIR}/win32/extraction_folder.cpp
    ${ZET_SETUP_DIR}/win32/carried_files.cpp
    ${ZET_SETUP_DIR}/win32/frontend_process.cpp
    # The programs' one DLL-search hardening; it calls kernel32 only.
    ${ZET_SETUP_DIR}/../common/platform/win32/dll_search.cpp
    ${ZET_SETUP_DIR}/carried_decoder.cpp
    ${ZET_LZMA_SDK_DIR}/LzmaDec.c
    ${ZET_LZMA_SDK_DIR}/Lzma2Dec.c
    ${ZET_LZMA_SDK_DIR}/Bra86.c)
  target_compile_options(${target} PRIVATE ${ZET_SETUP_COMPILE_OPTIONS})
  set_source_files_properties(${ZET_LZMA_SDK_DIR}/LzmaDec.c ${ZET_LZMA_SDK_DIR}/Lzma2Dec.c
    ${ZET_LZMA_SDK_DIR}/Bra86.c TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)
  # The decoder stays in its fast form: setup.exe decodes every file it
  # carries before the installation starts (the packs' small files too), and
  # the small form (Z7_LZMA_SIZE_OPT, 2.7 KB less) decodes about 15 % slower.
  target_include_directories(${target} PUBLIC ${ZET_SETUP_DIR}/.. PRIVATE ${ZET_LZMA_SDK_DIR})
  target_link_libraries(${target} PUBLIC kernel32 user32 advapi32)
endfunction()

# setup.exe from the stub's parts in `library` and the resource scripts
# given after it (icon, manifest, version; the carried files are added to
# the linked program).
function(zet_setup_program target library)
  add_executable(${target} ${ZET_SETUP_DIR}/main.cpp ${ZET_SETUP_DIR}/win32/freestanding.cpp ${ARGN})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_compile_options(${target} PRIVATE ${ZET_SETUP_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,-e,_setupEntry -s
                      -Wl,--gc-sections)
  # libgcc only for the stack probe a large frame would call, and the
  # 64-bit divisions of 32-bit code.
  target_link_libraries(${target} PRIVATE ${library} gcc)
endfunction()
