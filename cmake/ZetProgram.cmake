# A Windows GUI program with a wide entry point (wWinMain), statically
# linked. Used by the main win32 tree and by packaging/relink, which
# relinks installer.exe and frontend.exe with a product's payload and icon.
function(zet_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  # Stripped, and without the sections nothing refers to: what ships is small.
  target_link_options(${target} PRIVATE -municode -s -Wl,--gc-sections)
endfunction()
