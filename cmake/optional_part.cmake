# zuvuza_optional_part(OPTION WHAT PACKAGES FIND_PACKAGE_NAME)
#
# Decides whether an optional part of the build is built. OPTION is AUTO,
# ON or OFF. With AUTO the part is built when find_package finds what it
# needs and is otherwise left out with a one-line note naming the Debian
# packages that bring it; with ON a missing need is a configure error with
# the same line. Sets OPTION_FOUND in the caller's scope.
function(zuvuza_optional_part option what packages package)
  set(${option}_FOUND FALSE PARENT_SCOPE)
  set(value "${${option}}")
  string(TOUPPER "${value}" value)
  if(value STREQUAL "AUTO")
    set(asked FALSE)
  elseif(${option})
    set(asked TRUE)
  else()
    return()
  endif()
  find_package(${package} QUIET)
  if(${package}_FOUND)
    set(${option}_FOUND TRUE PARENT_SCOPE)
    return()
  endif()
  set(note "${what} are left out: ${package} was not found (Debian: ${packages})")
  if(asked)
    message(FATAL_ERROR "${note}; ${option}=${${option}} asks for them")
  endif()
  message(STATUS "${note}")
endfunction()
