# quelbix_layer(NAME BELOW layer... PUBLIC_HEADERS header...): the library
# ${QUELBIX_LAYER_PREFIX}NAME of the folder NAME/ (its .cpp files, those of
# its subfolders too), on top of the layers named BELOW (each declared
# before it; list the layers its headers reach too).
#
# Includes name the folder: #include "NAME/header.h". The layer's library
# sees only its own folder and those of the layers it names as BELOW,
# through folders in the build tree (${QUELBIX_LAYERS_DIR}) that hold one
# layer each, so an upward or sideways include fails to compile. What links
# the library sees its PUBLIC_HEADERS only (and those of the layers below
# it); the target ${QUELBIX_LAYER_INTERNALS} sees every layer whole, for
# tests and benchmarks.
#
# Used by core/ (prefix quelbix_) and by server/ (prefix quelbix_server_).
function(quelbix_layer name)
  cmake_parse_arguments(LAYER "" "" "BELOW;PUBLIC_HEADERS" ${ARGN})
  set(internal ${QUELBIX_LAYERS_DIR}/internal/${name})
  set(public ${QUELBIX_LAYERS_DIR}/public/${name})
  file(MAKE_DIRECTORY ${internal} ${public}/${name})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${internal}/${name} SYMBOLIC)
  foreach(header ${LAYER_PUBLIC_HEADERS})
    get_filename_component(header_folder ${public}/${name}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${header_folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${header} ${public}/${name}/${header} SYMBOLIC)
  endforeach()

  set(target ${QUELBIX_LAYER_PREFIX}${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PRIVATE ${internal} INTERFACE ${public})
  foreach(below ${LAYER_BELOW})
    if(NOT TARGET ${QUELBIX_LAYER_PREFIX}${below})
      message(FATAL_ERROR "layer ${name}: the layer ${below} below it is not declared before it")
    endif()
    target_include_directories(${target} PRIVATE ${QUELBIX_LAYERS_DIR}/internal/${below})
    target_link_libraries(${target} PUBLIC ${QUELBIX_LAYER_PREFIX}${below})
  endforeach()
  target_include_directories(${QUELBIX_LAYER_INTERNALS} INTERFACE ${internal})
endfunction()
