# The same program and package, byte for byte, from any source and build
# folder at any time.
#
# The folders' paths are mapped out of all the compiler writes: debug
# information, __FILE__ and std::source_location (whose base name alone the
# error stop shows), so the source folder reads "." and the build folder
# "./build". The build folder comes last: where it is inside the source
# folder, its own mapping is the one that applies.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build")
  # Link-time optimisation writes the debug information at the link.
  add_link_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                   "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build")
endif()

# The time the package is made at, in its changelog and its archives:
# SOURCE_DATE_EPOCH where the caller sets it, else the date of the last
# commit of this source tree, else a fixed date (a tree without git, as from
# a source archive).
set(ZUVUZA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT ZUVUZA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(ZUVUZA_SOURCE_DATE_EPOCH 1767225600)  # 2026-01-01 00:00:00 UTC
  find_package(Git QUIET)
  if(Git_FOUND)
    # Only the repository this tree is the top of: a tree unpacked inside
    # some other repository has no commits of its own.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE status
                    OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
    if(status EQUAL 0 AND EXISTS "${top}")
      file(REAL_PATH "${top}" top)
    endif()
    if(status EQUAL 0 AND top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE status
                      OUTPUT_VARIABLE committed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(status EQUAL 0 AND committed MATCHES "^[0-9]+$")
        set(ZUVUZA_SOURCE_DATE_EPOCH ${committed})
      endif()
    endif()
  endif()
endif()
# string(TIMESTAMP) reads it from the environment; cpack gets it from the
# package's configuration (cmake/debian/cpack_options.cmake.in).
set(ENV{SOURCE_DATE_EPOCH} ${ZUVUZA_SOURCE_DATE_EPOCH})
