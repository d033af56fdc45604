# CPack pre-build script, in the staging folder of the Debian package: the
# manual page compressed in place and the changelog added compressed, both
# with gzip -9n (no name, no time: the same bytes on every build); the
# program stripped of the sections Debian's packages leave out; the lintian
# overrides, if any.

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
find_program(GZIP gzip REQUIRED)

function(compress source target)
  execute_process(COMMAND "${GZIP}" -9n -c "${source}" OUTPUT_FILE "${target}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${source} failed")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(page "${root}/${CPACK_ZUVUZA_MANPAGE}")
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "no manual page at ${page}")
endif()
compress("${page}" "${page}.gz")
file(REMOVE "${page}")
compress("${CPACK_ZUVUZA_CHANGELOG}" "${root}/${CPACK_ZUVUZA_DOCDIR}/changelog.gz")

if(CPACK_ZUVUZA_STRIP)
  execute_process(COMMAND "${CPACK_ZUVUZA_STRIP}" --remove-section=.comment --remove-section=.note
                          "${root}/${CPACK_ZUVUZA_PROGRAM}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip of ${root}/${CPACK_ZUVUZA_PROGRAM} failed")
  endif()
endif()

if(CPACK_ZUVUZA_LINTIAN_OVERRIDES)
  set(overrides "${root}/share/lintian/overrides/zuvuza")
  file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
  file(COPY_FILE "${CPACK_ZUVUZA_LINTIAN_OVERRIDES}" "${overrides}")
  file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
