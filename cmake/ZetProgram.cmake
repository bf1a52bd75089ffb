# A Windows GUI program with a wide entry point (wWinMain), statically
# linked. Used by the programs' tree, by the win64 tree and by
# packaging/relink, which relinks installer.exe and frontend.exe with a
# product's payload and icon. Where the shipped programs' settings are in
# force (cmake/shipped-settings.cmake), the program also gets their runtime
# pieces (ZET_SHIPPED_RUNTIME_SOURCES, ZET_SHIPPED_RUNTIME_LINK_OPTIONS),
# unless it says NO_CXX_RUNTIME: a program that raises and catches nothing
# would only grow by them.
function(zet_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_CXX_RUNTIME" "" "")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  # Stripped, and without the sections nothing refers to: what ships is small.
  target_link_options(${target} PRIVATE -municode -s -Wl,--gc-sections)
  if(ZET_SHIPPED_RUNTIME_SOURCES AND NOT arg_NO_CXX_RUNTIME)
    target_sources(${target} PRIVATE ${ZET_SHIPPED_RUNTIME_SOURCES})
    target_link_options(${target} PRIVATE ${ZET_SHIPPED_RUNTIME_LINK_OPTIONS})
    if(ZET_SHIPPED_LAYOUT)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZET_SHIPPED_LAYOUT})
    endif()
  endif()
endfunction()
