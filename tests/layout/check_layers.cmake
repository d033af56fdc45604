# cmake -P script: every #include "..." of a folder under src/ names a header
# of that folder or of one the folder may include (arrows point down only),
# every source lies in a folder named here, no folder globs its sources, and
# only the terminal and the host include the system's terminal and process
# headers (ncurses only the terminal's screen and keys).
#
# A folder's includes name their headers by the path below src/; the folder
# of "terminal/screen/renderer.h" is terminal/screen, that of
# "terminal/session.h" is terminal.
set(folders platform pc console video calendar driver terminal/screen terminal/keys
            terminal/vt terminal host .)
set(allowed_platform platform)
set(allowed_pc pc platform)
set(allowed_console console platform)
set(allowed_video video platform)
set(allowed_calendar calendar video console platform)
set(allowed_driver driver calendar video console platform)
# The terminal is a device of the seam, as the PC is: it knows neither the PC
# nor the program.
set(allowed_terminal/screen terminal/screen platform)
set(allowed_terminal/keys terminal/keys terminal/screen platform)
set(allowed_terminal/vt terminal/vt platform)
set(allowed_terminal terminal terminal/keys terminal/screen terminal/vt platform)
# The host wires a run: the PC and the terminal's devices.
set(allowed_host host pc terminal terminal/keys terminal/screen terminal/vt platform)
# main.cpp: the program and the host.
set(allowed_. driver host)

set(system_headers
    "<(n?curses[^>]*|term[^>]*|termios\\.h|signal\\.h|csignal|unistd\\.h|sys/[^>]*|poll\\.h|fcntl\\.h|pty\\.h|linux/[^>]*)>")
set(curses_headers "<(n?curses[^>]*|term\\.h)>")

set(failures "")
foreach(folder IN LISTS folders)
  file(GLOB files "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include [\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include \"([a-z_]+)/([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
        list(FIND folders "${target}" known)
        if(known EQUAL -1)
          set(target "${CMAKE_MATCH_1}")
        endif()
      elseif(line MATCHES "^#include \"([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^#include \"")
        string(APPEND failures "\n${file}: ${line} is not named by its path below src/")
        continue()
      else()
        if(line MATCHES "${curses_headers}" AND NOT folder MATCHES "^terminal/(screen|keys)$")
          string(APPEND failures "\n${file}: ${line} belongs in terminal/screen/ or terminal/keys/")
        elseif(line MATCHES "${system_headers}" AND NOT folder MATCHES "^(terminal(/.*)?|host)$")
          string(APPEND failures "\n${file}: ${line} belongs in terminal/ or host/")
        endif()
        continue()
      endif()
      list(FIND allowed_${folder} "${target}" at)
      if(at EQUAL -1)
        string(APPEND failures "\n${file}: ${line} runs up from ${folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()

# A source in a folder not named above would escape every rule.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h"
     "${SOURCE_DIR}/src/*.cpp")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder .)
  endif()
  list(FIND folders "${folder}" known)
  if(known EQUAL -1)
    string(APPEND failures "\nsrc/${source}: lies in a folder the layers do not name")
  endif()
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
  # Each fault on a line of its own, unwrapped, then the error.
  message(NOTICE "layering broken:${failures}")
  message(FATAL_ERROR "layering broken")
endif()
