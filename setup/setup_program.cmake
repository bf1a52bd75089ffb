# setup.exe links no C or C++ run-time library: its code keeps to kernel32,
# user32 and advapi32, brings its own memset and memcpy, and starts at
# setupEntry. Included by setup/CMakeLists.txt (the tests) and by
# packaging/relink (the shipped program with a product's files).
set(ZET_SETUP_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZET_SETUP_COMPILE_OPTIONS -Wall -Wextra -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -ffunction-sections -fdata-sections)

# The stub's parts, for the program and for tests that link them.
function(zet_setup_library target)
  add_library(${target} STATIC
    ${ZET_SETUP_DIR}/win32/path_text.cpp
    ${ZET_SETUP_DIR}/win32/extraction_folder.cpp
    ${ZET_SETUP_DIR}/win32/carried_files.cpp
    ${ZET_SETUP_DIR}/win32/frontend_process.cpp
    # The programs' one DLL-search hardening; it calls kernel32 only.
    ${ZET_SETUP_DIR}/../common/platform/win32/dll_search.cpp)
  target_compile_options(${target} PRIVATE ${ZET_SETUP_COMPILE_OPTIONS})
  target_include_directories(${target} PUBLIC ${ZET_SETUP_DIR}/..)
  target_link_libraries(${target} PUBLIC kernel32 user32 advapi32)
endfunction()

# setup.exe from the stub's parts in `library` and the resource scripts
# given after it (icon, manifest, version, the carried files).
function(zet_setup_program target library)
  add_executable(${target} ${ZET_SETUP_DIR}/main.cpp ${ZET_SETUP_DIR}/win32/freestanding.cpp ${ARGN})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_compile_options(${target} PRIVATE ${ZET_SETUP_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,-e,_setupEntry -s
                      -Wl,--gc-sections)
  # libgcc only for the stack probe a large frame would call.
  target_link_libraries(${target} PRIVATE ${library} gcc)
endfunction()
