# Run by the build of each browser subsystem (cmake -P): FOLDER names the
# subsystem's folder under browser/, SOURCES lists its files, STAMP is written
# when they keep to the boundary. A subsystem includes of the browser only
# browser/common, its own folder and browser/shell/MainHost.h.
set(crossings "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"browser/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(header MATCHES "^browser/common/" OR header MATCHES "^browser/${FOLDER}/"
       OR header STREQUAL "browser/shell/MainHost.h")
      continue()
    endif()
    list(APPEND crossings "${source} includes ${header}")
  endforeach()
endforeach()
if(crossings)
  list(JOIN crossings "\n  " text)
  message(FATAL_ERROR "browser/${FOLDER} reaches past its boundary (a subsystem includes of the browser "
                      "only browser/common, its own folder and browser/shell/MainHost.h):\n  ${text}")
endif()
file(WRITE "${STAMP}" "ok\n")
