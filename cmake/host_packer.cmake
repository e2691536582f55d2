# The packer that runs at build time is a program of the build machine: a
# cross build makes one with the host's compiler (no Wine while building),
# of the same version as the Windows packer.
include(${CMAKE_CURRENT_LIST_DIR}/packer_version.cmake)
set(LAUNCHER_PACK "" CACHE FILEPATH "A launcher-pack for the build machine to pack with; empty: build one")
if(LAUNCHER_PACK)
  set(host_pack ${LAUNCHER_PACK})
  add_custom_target(host_pack)
else()
  include(ExternalProject)
  set(host_pack ${CMAKE_BINARY_DIR}/host-pack/bin/launcher-pack)
  ExternalProject_Add(host_pack
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/pack/host
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-pack
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_VERSION=${LAUNCHER_VERSION}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_pack})
endif()

# bin/NAME.exe: the stub target STUB with the blocks packed in; with
# LESSON_TARGET, that program of the build is the lesson instead of the
# configured one.
function(pack_blocks stub name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "LESSON_TARGET" "")
  if(arg_LESSON_TARGET)
    set(lesson $<TARGET_FILE:${arg_LESSON_TARGET}>)
    set(lesson_dependency ${arg_LESSON_TARGET})
  else()
    set(lesson ${LAUNCHER_PACKED_IMAGE})
    set(lesson_dependency ${LAUNCHER_PACKED_IMAGE})
  endif()
  set(packed ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.exe)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${host_pack} --stub $<TARGET_FILE:${stub}> --lesson ${lesson}
            --notice ${LAUNCHER_PACKED_NOTICE} --notes ${LAUNCHER_PACKED_NOTES} --output ${packed}
    DEPENDS ${stub} host_pack ${host_pack} packed_files ${lesson_dependency} ${LAUNCHER_PACKED_NOTICE} ${LAUNCHER_PACKED_NOTES}
    COMMENT "Packing ${name}.exe")
  add_custom_target(${name} ALL DEPENDS ${packed})
endfunction()
