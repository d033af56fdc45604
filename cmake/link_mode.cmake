# How the program is linked (ZUVUZA_LINK):
#
#   static-pie      everything linked in (C and C++ runtimes, ncursesw and
#                   tinfo), as a position-independent executable: no dynamic
#                   loader, no libraries to map, so the program starts as
#                   fast as the system starts any process. The default,
#                   where the toolchain can link one; otherwise
#                   static-runtime, with a note.
#   static-runtime  the C++ runtime (libstdc++, libgcc) linked in; the C
#                   library and ncursesw shared.
#   shared          everything shared, as distributions link their programs.
#
# A static PIE rather than a plain static executable: the program ends every
# run by throwing (EndProgram), and in a static non-PIE executable the first
# throw sorts every unwind table entry of the program (several million
# instructions), while a PIE finds them through .eh_frame_hdr by binary
# search. It also keeps address randomisation.
#
# Sanitizer and fuzz builds link everything shared, whatever ZUVUZA_LINK says.
#
# Defines zuvuza_curses, the ncursesw library to link: shared, or the static
# archives for a target whose ZUVUZA_STATIC_CURSES property is true (the
# program in static-pie mode; the tests keep the shared library). Sets
# ZUVUZA_LINK_MODE to the mode in effect, and
# zuvuza_link_program(TARGET) applies it to the program.

set(ZUVUZA_LINK static-pie CACHE STRING
    "How the program is linked: static-pie, static-runtime or shared")
set_property(CACHE ZUVUZA_LINK PROPERTY STRINGS static-pie static-runtime shared)
# The option that this one replaces: OFF meant the C++ runtime shared.
if(DEFINED ZUVUZA_STATIC_RUNTIME AND NOT ZUVUZA_STATIC_RUNTIME)
  message(STATUS "ZUVUZA_STATIC_RUNTIME=OFF is replaced by ZUVUZA_LINK=shared, which it now means")
  set(ZUVUZA_LINK shared CACHE STRING "" FORCE)
  unset(ZUVUZA_STATIC_RUNTIME CACHE)
endif()
string(TOLOWER "${ZUVUZA_LINK}" zuvuza_link)
if(NOT zuvuza_link MATCHES "^(static-pie|static-runtime|shared)$")
  message(FATAL_ERROR "ZUVUZA_LINK=${ZUVUZA_LINK}: use static-pie, static-runtime or shared")
endif()

set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

# The static archives of ncursesw and what it needs, in link order. pkg-config
# --static knows how this system splits them (Debian: ncursesw, tinfo, dl);
# the C library's own parts (dl, m, ...) are left to the linker by name.
function(zuvuza_find_static_curses result)
  set(names ncursesw tinfo)
  set(dirs)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ZUVUZA_NCURSESW QUIET ncursesw)
    if(ZUVUZA_NCURSESW_FOUND)
      set(names ${ZUVUZA_NCURSESW_STATIC_LIBRARIES})
      set(dirs ${ZUVUZA_NCURSESW_STATIC_LIBRARY_DIRS})
    endif()
  endif()
  set(archives)
  foreach(name IN LISTS names)
    if(name MATCHES "^(c|m|dl|pthread|rt)$")
      list(APPEND archives ${name})
      continue()
    endif()
    find_library(ZUVUZA_STATIC_${name} NAMES lib${name}.a HINTS ${dirs})
    if(NOT ZUVUZA_STATIC_${name})
      set(${result} "" PARENT_SCOPE)
      return()
    endif()
    list(APPEND archives ${ZUVUZA_STATIC_${name}})
  endforeach()
  set(${result} ${archives} PARENT_SCOPE)
endfunction()

set(ZUVUZA_LINK_MODE ${zuvuza_link})
set(zuvuza_static_curses)
if(ZUVUZA_SANITIZE OR ZUVUZA_FUZZ)
  set(ZUVUZA_LINK_MODE shared)
elseif(ZUVUZA_LINK_MODE STREQUAL "static-pie")
  zuvuza_find_static_curses(zuvuza_static_curses)
  if(NOT zuvuza_static_curses)
    set(why "no static ncursesw archive (libncursesw.a) was found")
  else()
    # Linked and run the way the program is: ncurses in, and an exception
    # thrown and caught.
    include(CheckCXXSourceRuns)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    set(CMAKE_REQUIRED_LIBRARIES ${zuvuza_static_curses})
    set(CMAKE_REQUIRED_INCLUDES ${CURSES_INCLUDE_DIRS})
    set(CMAKE_REQUIRED_QUIET TRUE)
    set(source [=[
      #include <curses.h>
      #include <stdexcept>
      int main(int argc, char**) {
        try {
          if (argc > 9) newterm(nullptr, stdout, stdin);
          throw std::runtime_error("end");
        } catch (const std::exception&) {
          return 0;
        }
        return 1;
      }]=])
    if(CMAKE_CROSSCOMPILING)
      check_cxx_source_compiles("${source}" ZUVUZA_HAVE_STATIC_PIE)
    else()
      check_cxx_source_runs("${source}" ZUVUZA_HAVE_STATIC_PIE)
    endif()
    set(why "the toolchain cannot link and run a static PIE with ncursesw")
  endif()
  if(NOT ZUVUZA_HAVE_STATIC_PIE OR NOT zuvuza_static_curses)
    message(STATUS "The program is linked with the C++ runtime in and the C library and "
                   "ncursesw shared: ${why}")
    set(ZUVUZA_LINK_MODE static-runtime)
    set(zuvuza_static_curses)
  else()
    # Every object linked into a PIE must be position independent.
    add_compile_options(-fPIE)
  endif()
endif()

add_library(zuvuza_curses INTERFACE)
target_include_directories(zuvuza_curses INTERFACE ${CURSES_INCLUDE_DIRS})
set(static "$<BOOL:$<TARGET_PROPERTY:ZUVUZA_STATIC_CURSES>>")
foreach(library IN LISTS zuvuza_static_curses)
  target_link_libraries(zuvuza_curses INTERFACE "$<${static}:${library}>")
endforeach()
foreach(library IN LISTS CURSES_LIBRARIES)
  target_link_libraries(zuvuza_curses INTERFACE "$<$<NOT:${static}>:${library}>")
endforeach()

message(STATUS "The program is linked: ${ZUVUZA_LINK_MODE}")

function(zuvuza_link_program target)
  # The sections of the linked archives that nothing uses are left out: a
  # smaller file, fewer pages for the system to map at each start.
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(ZUVUZA_LINK_MODE STREQUAL "static-pie")
    set_target_properties(${target} PROPERTIES ZUVUZA_STATIC_CURSES ON)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(ZUVUZA_LINK_MODE STREQUAL "static-runtime")
    # Loading the shared C++ runtime costs more than the program's whole run.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
