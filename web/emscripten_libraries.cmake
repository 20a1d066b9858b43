# The header-only libraries the core compiles with, for the WebAssembly
# build: the build machine's own nlohmann-json and toml++ headers, each
# reached through a folder of links that holds only it, so that no other
# header of the build machine's system is ever seen by em++.
set(QUELBIX_HOST_INCLUDE_DIR /usr/include CACHE PATH
  "Where the build machine's nlohmann/json.hpp and toml++/toml.h are")
set(QUELBIX_WEB_HEADERS ${CMAKE_BINARY_DIR}/host_headers)
foreach(library nlohmann toml++)
  if(NOT EXISTS ${QUELBIX_HOST_INCLUDE_DIR}/${library})
    message(FATAL_ERROR "${QUELBIX_HOST_INCLUDE_DIR}/${library} not found: install nlohmann-json3-dev and libtomlplusplus-dev")
  endif()
  file(MAKE_DIRECTORY ${QUELBIX_WEB_HEADERS})
  file(CREATE_LINK ${QUELBIX_HOST_INCLUDE_DIR}/${library} ${QUELBIX_WEB_HEADERS}/${library} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${QUELBIX_WEB_HEADERS})
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus SYSTEM INTERFACE ${QUELBIX_WEB_HEADERS})
