# cmake -P script: every #include "..." of a folder under src/ names a header
# of that folder or of one the folder may include (arrows point down only),
# no folder globs its sources, and no file outside src/terminal/ includes
# the terminal's system headers.
set(allowed_platform platform)
set(allowed_pc pc platform)
set(allowed_console console platform)
set(allowed_video video platform)
set(allowed_calendar calendar video console platform)
set(allowed_driver driver calendar video console platform)
set(allowed_terminal terminal pc platform)

set(failures "")
foreach(folder platform pc console video calendar driver terminal)
  file(GLOB files "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include [\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include \"([a-z_]+)/")
        list(FIND allowed_${folder} "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1)
          string(APPEND failures "\n${file}: ${line} runs up from ${folder}/")
        endif()
      elseif(line MATCHES "^#include \"")
        string(APPEND failures "\n${file}: ${line} is not named by its path below src/")
      elseif(NOT folder STREQUAL "terminal" AND line MATCHES
             "<(n?curses[^>]*|term[^>]*|termios\\.h|signal\\.h|csignal|unistd\\.h|sys/[^>]*|poll\\.h|fcntl\\.h)>")
        string(APPEND failures "\n${file}: ${line} belongs in terminal/")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE lists "${SOURCE_DIR}/src/CMakeLists.txt" "${SOURCE_DIR}/src/*/CMakeLists.txt"
     "${SOURCE_DIR}/tests/*/CMakeLists.txt" "${SOURCE_DIR}/tests/CMakeLists.txt")
foreach(list IN LISTS lists)
  file(STRINGS "${list}" globs REGEX "file\\((GLOB|GLOB_RECURSE) ")
  if(globs)
    string(APPEND failures "\n${list}: lists its sources by a glob")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "layering broken:${failures}")
endif()
