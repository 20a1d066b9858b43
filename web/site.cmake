# The WebAssembly module and the static site (emcmake build only).

# quelbix.js (the loader, with module_api.js appended) and quelbix.wasm.
# No file system and no network in the module; no eval (a strict
# Content-Security-Policy needs only 'wasm-unsafe-eval'); the memory grows
# with the file analysed.
add_executable(quelbix_module entry/exports.cpp)
set_target_properties(quelbix_module PROPERTIES OUTPUT_NAME quelbix SUFFIX .js)
target_link_libraries(quelbix_module PRIVATE quelbix_web_entry)
target_link_options(quelbix_module PRIVATE
  -sMODULARIZE=1
  -sEXPORT_NAME=createQuelbix
  -sENVIRONMENT=web,node
  -sFILESYSTEM=0
  -sDYNAMIC_EXECUTION=0
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_malloc,_free,_quelbix_analyse,_quelbix_check,_quelbix_version,_quelbix_free
  --post-js ${CMAKE_CURRENT_SOURCE_DIR}/module_api.js)
set_property(TARGET quelbix_module APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/module_api.js)

# The chart library, from the build machine's libjs-chart.js, with its
# licence beside it.
set(QUELBIX_CHART_JS /usr/share/javascript/chart.js/chart.min.js CACHE FILEPATH "Chart.js 3 (UMD build)")
set(QUELBIX_CHART_JS_LICENCE /usr/share/doc/libjs-chart.js/copyright CACHE FILEPATH "Chart.js's licence")
foreach(file ${QUELBIX_CHART_JS} ${QUELBIX_CHART_JS_LICENCE})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} not found: install libjs-chart.js")
  endif()
endforeach()

set(QUELBIX_SITE ${CMAKE_BINARY_DIR}/site)
set(QUELBIX_PAGE_FILES index.html style.css app.js)
set(page_sources)
foreach(file ${QUELBIX_PAGE_FILES})
  list(APPEND page_sources ${CMAKE_CURRENT_SOURCE_DIR}/page/${file})
endforeach()
find_program(QUELBIX_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUELBIX_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUELBIX_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_sources} ${QUELBIX_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quelbix_module>
          $<TARGET_FILE_DIR:quelbix_module>/quelbix.wasm ${QUELBIX_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${QUELBIX_CHART_JS} ${QUELBIX_SITE}/chart.min.js
  COMMAND ${CMAKE_COMMAND} -E copy ${QUELBIX_CHART_JS_LICENCE} ${QUELBIX_SITE}/chart.js-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${QUELBIX_SITE}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/quelbixw.svg ${QUELBIX_SITE}/quelbix.svg
  # Precompressed beside each file, for servers that send a .gz as it is.
  COMMAND ${QUELBIX_GZIP} -9 -n -k ${QUELBIX_SITE}/quelbix.wasm ${QUELBIX_SITE}/quelbix.js
          ${QUELBIX_SITE}/chart.min.js ${QUELBIX_SITE}/app.js ${QUELBIX_SITE}/style.css ${QUELBIX_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS quelbix_module ${page_sources} ${PROJECT_SOURCE_DIR}/packaging/quelbixw.svg
  COMMENT "Writing the static site into ${QUELBIX_SITE}")
add_custom_target(web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
