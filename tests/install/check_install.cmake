# cmake -P script: install BUILD_DIR into PREFIX, then check the installed
# program and manual page.

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}):\n${out}${err}")
endif()

set(program "${PREFIX}/bin/zuvuza")
set(page "${PREFIX}/${MANDIR}/man1/zuvuza.1")
execute_process(COMMAND test -f "${program}" -a -x "${program}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("no executable program at ${program}")
endif()
if(NOT EXISTS "${page}")
  fail("no manual page at ${page}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_PAGE}" "${page}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("the installed manual page differs from ${SOURCE_PAGE}")
endif()

find_program(MAN man)
if(NOT MAN)
  fail("man is missing: install man-db (Debian package man-db) to check the manual page")
endif()

# The C locale renders for plain ASCII terminals, where every special
# character needs a fallback; C.UTF-8 renders the typographic glyphs.
foreach(locale C C.UTF-8)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=80 LC_ALL=${locale} MANPAGER=cat PAGER=cat
            "${MAN}" --warnings -l "${page}"
    RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0)
    fail("man failed (${status}) in the ${locale} locale:\n${warnings}")
  endif()
  if(NOT warnings STREQUAL "")
    fail("man warned in the ${locale} locale:\n${warnings}")
  endif()
  foreach(heading NAME SYNOPSIS DESCRIPTION YEAR TERMINAL KEYS
          "REDIRECTED INPUT AND OUTPUT" "EXIT STATUS" CALENDAR "SEE ALSO")
    string(FIND "${rendered}" "\n${heading}\n" at)
    if(at EQUAL -1)
      fail("the rendered page has no ${heading} section (${locale} locale):\n${rendered}")
    endif()
  endforeach()
  if(locale STREQUAL "C")
    # One byte a character here, so the byte count is the width.
    string(REPLACE ";" "\\;" rendered "${rendered}")
    string(REPLACE "\n" ";" lines "${rendered}")
    foreach(line IN LISTS lines)
      string(LENGTH "${line}" width)
      if(width GREATER 80)
        fail("a rendered line is wider than 80 columns:\n${line}")
      endif()
    endforeach()
  endif()
endforeach()
