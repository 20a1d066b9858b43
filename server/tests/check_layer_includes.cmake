# The include scan of the league server's layers (run by ctest):
#   cmake -DSERVER_DIR=server -P check_layer_includes.cmake
# Each layer includes its own headers, those of the layers beneath it, and
# of db/ above the service only the rows' types and the SQL layer's errors;
# the HTTP library (Boost.Beast and Asio) is the web layer's HTTP plumbing's
# alone, the template engine the pages'. The build enforces the layers too (the layer probes in
# CMakeLists.txt); this scan names every offending line at once.

set(layers db league web demo)
set(sees_db "")
set(sees_league "db")
set(sees_web "league;db/records.h;db/storage/sql.h")
set(sees_demo "league;db/records.h;db/storage/sql.h")

set(offences "")
foreach(layer ${layers})
  file(GLOB_RECURSE files "${SERVER_DIR}/${layer}/*.h" "${SERVER_DIR}/${layer}/*.cpp")
  foreach(file ${files})
    file(RELATIVE_PATH shown "${SERVER_DIR}" "${file}")
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "<(httplib\\.h|boost/)" AND NOT shown MATCHES "^web/http/")
        list(APPEND offences "${shown}: ${line} (the HTTP library is the web layer's plumbing's)")
      endif()
      if(line MATCHES "<kainjow/" AND NOT shown MATCHES "^web/pages/")
        list(APPEND offences "${shown}: ${line} (the template engine is the pages')")
      endif()
      if(line MATCHES "\"([a-z_]+)/([^\"]*)\"")
        set(top "${CMAKE_MATCH_1}")
        set(header "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
        list(FIND layers "${top}" server_layer)
        if(server_layer GREATER -1 AND NOT top STREQUAL layer)
          list(FIND sees_${layer} "${top}" whole)
          list(FIND sees_${layer} "${header}" one)
          if(whole EQUAL -1 AND one EQUAL -1)
            list(APPEND offences "${shown}: ${line} (${layer}/ does not see ${header})")
          endif()
        endif()
      elseif(line MATCHES "\"[^/\"]+\"")
        list(APPEND offences "${shown}: ${line} (an include names its folder)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " shown)
  message(FATAL_ERROR "includes across the server's layers:\n  ${shown}")
endif()
message(STATUS "the server's layers include only what they see")
