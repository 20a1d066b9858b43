# The native build's side of the page (see CMakeLists.txt beside this file).
#
# With QUELBIX_BUILD_WEB (on by default) and emcmake and node found, the
# WebAssembly module and the site are built by emscripten in a build folder
# of their own, build/web-wasm/ (an ExternalProject: its own compiler, its
# own configuration), whenever the native build runs; the server package
# installs the site (QUELBIX_SITE_BUILD_DIR), and the server run from the
# build folder serves it. With the tests, CTest compares the module with
# `quelbix` over every sample and built fixture, and drives the page in
# headless Chromium. Without emscripten the native build is the same less
# the site and those tests (said once at configure time).
set(QUELBIX_SITE_BUILD_DIR "" CACHE INTERNAL "The analyser's static site, when this build writes it")
if(NOT QUELBIX_BUILD_WEB)
  return()
endif()
find_program(QUELBIX_EMCMAKE emcmake)
find_program(QUELBIX_NODE node)
if(NOT QUELBIX_EMCMAKE OR NOT QUELBIX_NODE)
  message(STATUS "The page's WebAssembly module is not built: emcmake (Debian's emscripten) or node not found")
  return()
endif()
# Debian's emscripten finds Debian's node-acorn through NODE_PATH.
set(QUELBIX_EMSCRIPTEN_NODE_PATH /usr/share/nodejs CACHE STRING "NODE_PATH for emscripten's tools")

include(ExternalProject)
set(QUELBIX_WASM_BUILD ${CMAKE_BINARY_DIR}/web-wasm)
set(QUELBIX_WASM_ENV ${CMAKE_COMMAND} -E env NODE_PATH=${QUELBIX_EMSCRIPTEN_NODE_PATH})
ExternalProject_Add(quelbix_wasm
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${QUELBIX_WASM_BUILD}
  CONFIGURE_COMMAND ${QUELBIX_WASM_ENV} ${QUELBIX_EMCMAKE} ${CMAKE_COMMAND} -G Ninja -S <SOURCE_DIR> -B <BINARY_DIR>
                    -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${QUELBIX_WASM_ENV} ${CMAKE_COMMAND} --build <BINARY_DIR> --target web_site
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  EXCLUDE_FROM_ALL OFF)
set(QUELBIX_SITE_BUILD_DIR ${QUELBIX_WASM_BUILD}/site CACHE INTERNAL "The analyser's static site, when this build writes it")
if(NOT QUELBIX_BUILD_TESTS)
  return()
endif()

set(QUELBIX_WEB_FIXTURES ${CMAKE_BINARY_DIR}/web_fixtures)
add_custom_command(OUTPUT ${QUELBIX_WEB_FIXTURES}.stamp
  COMMAND make_web_fixtures ${QUELBIX_WEB_FIXTURES}
  COMMAND ${CMAKE_COMMAND} -E touch ${QUELBIX_WEB_FIXTURES}.stamp
  DEPENDS make_web_fixtures
  COMMENT "Writing the built game files the page is compared over")
add_custom_target(web_fixtures ALL DEPENDS ${QUELBIX_WEB_FIXTURES}.stamp)

# Every sample, every round submission and every built fixture, through
# `quelbix` and through the module in Node.js, in every form: the same bytes.
add_test(NAME Web.ModuleWritesWhatTheConsoleWrites
  COMMAND ${QUELBIX_NODE} ${PROJECT_SOURCE_DIR}/tests/web/same_as_console.js
          --site ${QUELBIX_WASM_BUILD}/site --quelbix $<TARGET_FILE:quelbix>
          --rules ${PROJECT_SOURCE_DIR}/examples/rules
          ${PROJECT_SOURCE_DIR}/examples ${PROJECT_SOURCE_DIR}/examples/round ${QUELBIX_WEB_FIXTURES})

# The page in headless Chromium (Playwright from tests/web/node_modules,
# installed by tools/setup_debian.sh): skipped, saying why, without them.
add_test(NAME Web.PageInChromium
  COMMAND ${QUELBIX_NODE} ${PROJECT_SOURCE_DIR}/tests/web/page_in_chromium.js
          --site ${QUELBIX_WASM_BUILD}/site --examples ${PROJECT_SOURCE_DIR}/examples
          --out ${CMAKE_BINARY_DIR}/web_page)
set_tests_properties(Web.PageInChromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
