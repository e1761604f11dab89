# Fails when a file outside FOLDER includes a header whose name begins with PREFIX: a
# library that belongs to one frontend alone.
#   cmake -DSOURCE_DIR=... -DFOLDER=src/frontend/sdl -DPREFIX=SDL -DLIBRARY=SDL -P check_includes.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp
     ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/tools/*.cpp)
set(offenders "")
foreach(source ${sources})
  string(FIND "${source}" "/${FOLDER}/" inside)
  if(inside EQUAL -1)
    file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${PREFIX}")
    if(hits)
      list(APPEND offenders "${source}")
    endif()
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "${LIBRARY} included outside ${FOLDER}: ${offenders}")
endif()
message(STATUS "${LIBRARY} is included only in ${FOLDER}")
