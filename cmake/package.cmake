# The Debian package: in a Release build, `cpack -G DEB` makes
# zuvuza_<version>_<arch>.deb with the program in /usr/bin, the manual page
# compressed in /usr/share/man/man1, and the copyright file and the changelog
# in /usr/share/doc/zuvuza. Its dependencies are worked out from the program
# by dpkg-shlibdeps (Debian: dpkg-dev): a shared build depends on the ncurses
# and C++ runtimes, a static PIE on nothing.

set(ZUVUZA_PACKAGE_MAINTAINER "zuvuza developers <zuvuza@example.org>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")

# The copyright file in Debian's machine-readable format; a static program
# carries parts of the libraries it is linked with, so it names them.
set(ZUVUZA_COPYRIGHT_COMMENT "")
if(ZUVUZA_LINK_MODE STREQUAL "static-pie")
  string(CONCAT ZUVUZA_COPYRIGHT_COMMENT "\n"
    "Comment: The program is linked statically and so holds parts of the GNU C\n"
    " Library (LGPL-2.1+, /usr/share/doc/libc6/copyright), the GNU C++ Library\n"
    " and the GCC runtime (GPL-3+ with the GCC Runtime Library Exception,\n"
    " /usr/share/doc/libstdc++6/copyright) and ncurses (X11,\n"
    " /usr/share/doc/libtinfo6/copyright). Its source is free under the terms\n"
    " below, so it can be relinked with changed libraries.")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in
               ${PROJECT_BINARY_DIR}/package/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zuvuza)
set(CPACK_PACKAGE_VENDOR "zuvuza developers")
set(CPACK_PACKAGE_CONTACT "${ZUVUZA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "year calendar as twelve month windows on a text screen")
set(CPACK_PACKAGE_DESCRIPTION [=[
zuvuza shows a whole year on one 80 x 50 text screen: twelve framed month
windows, four rows of three, each with the month's name and the year, a
weekday header and the days in weeks from Sunday to Saturday, with today's
date on the top row. Any key leaves.

It was made for a PC under DOS with a VGA; here it runs on an emulated PC
whose screen is shown on the terminal through ncurses.]=])
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The parent folders (/usr, /usr/bin, ...) are the system's: 0755 as Debian
# has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian wants manual pages and changelogs compressed (gzip -9n: no name, no
# time, so the package is the same on every build). The changelog and the
# package's archives are dated SOURCE_DATE_EPOCH (cmake/reproducible.cmake).
string(TIMESTAMP ZUVUZA_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/cpack_options.cmake.in
               ${PROJECT_BINARY_DIR}/package/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package/cpack_options.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
               ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
set(CPACK_ZUVUZA_CHANGELOG ${PROJECT_BINARY_DIR}/package/changelog)
set(CPACK_ZUVUZA_MANPAGE share/man/man1/zuvuza.1)
set(CPACK_ZUVUZA_DOCDIR share/doc/zuvuza)
# Executables lose the sections Debian's own packages strip.
set(CPACK_ZUVUZA_STRIP "${CMAKE_STRIP}")
set(CPACK_ZUVUZA_PROGRAM bin/zuvuza)
# A static program holds a copy of ncurses; lintian is told why.
if(ZUVUZA_LINK_MODE STREQUAL "static-pie")
  set(CPACK_ZUVUZA_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides-static)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/compress_docs.cmake)

include(CPack)
