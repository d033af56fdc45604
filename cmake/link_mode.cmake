# How the program is linked (ZUVUZA_LINK):
#
#   static-pie      everything linked in (C and C++ runtimes, the terminfo
#                   library), as a position-independent executable: no dynamic
#                   loader, no libraries to map, so the program starts as
#                   fast as the system starts any process. The default,
#                   where the toolchain can link one; otherwise
#                   static-runtime, with a note.
#   static-runtime  the C++ runtime (libstdc++, libgcc) linked in; the C
#                   library and the terminfo library shared.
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
# Defines zuvuza_terminfo, the terminfo library to link: shared, or the static
# archives for a target whose ZUVUZA_STATIC_TERMINFO property is true (the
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

# The terminal database's library: tinfo where the system has it apart
# (Debian, Fedora), else the ncursesw that holds it. The program reads
# descriptions with it and uses nothing of ncurses' screen.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(ZUVUZA_TINFO QUIET tinfo)
endif()
find_path(ZUVUZA_TERM_H term.h PATH_SUFFIXES ncursesw ncurses HINTS ${ZUVUZA_TINFO_INCLUDE_DIRS})
find_library(ZUVUZA_TINFO_LIBRARY NAMES tinfo tinfow ncursesw ncurses
             HINTS ${ZUVUZA_TINFO_LIBRARY_DIRS})
if(NOT ZUVUZA_TERM_H OR NOT ZUVUZA_TINFO_LIBRARY)
  message(FATAL_ERROR "The terminfo library was not found (Debian: libncurses-dev)")
endif()

# Its static archive and what that needs, in link order; the C library's
# own parts (dl, m, ...) are left to the linker by name.
function(zuvuza_find_static_terminfo result)
  set(names tinfo)
  set(dirs)
  if(ZUVUZA_TINFO_FOUND)
    set(names ${ZUVUZA_TINFO_STATIC_LIBRARIES})
    set(dirs ${ZUVUZA_TINFO_STATIC_LIBRARY_DIRS})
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
set(zuvuza_static_terminfo)
if(ZUVUZA_SANITIZE OR ZUVUZA_FUZZ)
  set(ZUVUZA_LINK_MODE shared)
elseif(ZUVUZA_LINK_MODE STREQUAL "static-pie")
  zuvuza_find_static_terminfo(zuvuza_static_terminfo)
  if(NOT zuvuza_static_terminfo)
    set(why "no static terminfo archive (libtinfo.a) was found")
  else()
    # Linked and run the way the program is: the terminfo library in, and an
    # exception thrown and caught.
    include(CheckCXXSourceRuns)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    set(CMAKE_REQUIRED_LIBRARIES ${zuvuza_static_terminfo})
    set(CMAKE_REQUIRED_INCLUDES ${ZUVUZA_TERM_H})
    set(CMAKE_REQUIRED_QUIET TRUE)
    set(source [=[
      #include <term.h>
      #include <stdexcept>
      int main(int argc, char**) {
        try {
          if (argc > 9) setupterm(nullptr, 1, nullptr);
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
    set(why "the toolchain cannot link and run a static PIE with the terminfo library")
  endif()
  if(NOT ZUVUZA_HAVE_STATIC_PIE OR NOT zuvuza_static_terminfo)
    message(STATUS "The program is linked with the C++ runtime in and the C library and "
                   "the terminfo library shared: ${why}")
    set(ZUVUZA_LINK_MODE static-runtime)
    set(zuvuza_static_terminfo)
  else()
    # Every object linked into a PIE must be position independent.
    add_compile_options(-fPIE)
  endif()
endif()

add_library(zuvuza_terminfo INTERFACE)
target_include_directories(zuvuza_terminfo INTERFACE ${ZUVUZA_TERM_H})
set(static "$<BOOL:$<TARGET_PROPERTY:ZUVUZA_STATIC_TERMINFO>>")
foreach(library IN LISTS zuvuza_static_terminfo)
  target_link_libraries(zuvuza_terminfo INTERFACE "$<${static}:${library}>")
endforeach()
target_link_libraries(zuvuza_terminfo INTERFACE "$<$<NOT:${static}>:${ZUVUZA_TINFO_LIBRARY}>")

message(STATUS "The program is linked: ${ZUVUZA_LINK_MODE}")

function(zuvuza_link_program target)
  # The sections of the linked archives that nothing uses are left out: a
  # smaller file, fewer pages for the system to map at each start.
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(ZUVUZA_LINK_MODE STREQUAL "static-pie")
    set_target_properties(${target} PROPERTIES ZUVUZA_STATIC_TERMINFO ON)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(ZUVUZA_LINK_MODE STREQUAL "static-runtime")
    # Loading the shared C++ runtime costs more than the program's whole run.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
