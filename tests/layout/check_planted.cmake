# cmake -P script: the layer check run on a tree of planted faults must find
# each one; a check that passes them would guard nothing.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PLANTED_DIR} -P ${CHECK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree of planted faults")
endif()
foreach(expected
    "terminal/session.h: #include \"pc/emulated_pc.h\" runs up from terminal/"
    "terminal/screen/renderer.h: #include \"driver/year_sheet.h\" runs up from terminal/screen/"
    "terminal/keys/table.h: #include \"calendar/calendar.h\" runs up from terminal/keys/"
    "host/terminal_host.h: #include <curses.h> belongs in terminal/screen/ or terminal/keys/")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check missed: ${expected}\nit said:\n${output}")
  endif()
endforeach()
