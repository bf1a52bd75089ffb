# cmake -DPREFIX=<dir>/<program> -DSTEP=clear|list -P lto_objects.cmake
#
# The objects a link-time-optimised link of <dir>/<program>.exe generated
# and kept (-save-temps names them <program>.ltrans<N>.ltrans.o, one per
# partition of the program). Before the link (clear) the objects of the
# last one are removed, so that no partition it had and this one lacks is
# taken; after it (list) <program>.objects lists them in partition order,
# as a response file of the compiler driver.
if(STEP STREQUAL "clear")
  file(GLOB old "${PREFIX}.ltrans*" "${PREFIX}.objects")
  if(old)
    file(REMOVE ${old})
  endif()
elseif(STEP STREQUAL "list")
  file(GLOB objects "${PREFIX}.ltrans*.ltrans.o")
  if(NOT objects)
    message(FATAL_ERROR "the link of ${PREFIX}.exe left no generated objects (${PREFIX}.ltrans*.ltrans.o): "
                        "packaging/relink expects link-time optimisation (cmake/shipped-settings.cmake)")
  endif()
  # (ltrans10 after ltrans9)
  list(SORT objects COMPARE NATURAL)
  set(text "")
  foreach(object IN LISTS objects)
    string(APPEND text "\"${object}\"\n")
  endforeach()
  file(WRITE "${PREFIX}.objects" "${text}")
else()
  message(FATAL_ERROR "STEP must be clear or list")
endif()
