# The Debian package, made from the install rules:
#   cmake -DTALLYREX_DEBIAN_PACKAGE=ON ...; cpack --config <build directory>/CPackConfig.cmake
# tools/check-package builds it as Debian builds packages (dpkg-buildflags' hardening)
# and checks it with lintian. Its dependencies are the libraries the program really
# links, as dpkg-shlibdeps finds them, so they follow the build machine's distribution,
# and those it loads with dlopen, named here.
set(TALLYREX_MAINTAINER "The Tallyrex developers <developers@tallyrex.example>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyrex)
set(CPACK_PACKAGE_VENDOR "The Tallyrex developers")
set(CPACK_PACKAGE_CONTACT "${TALLYREX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALLYREX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adding machine with a paper tape on an 80x25 text screen")
set(CPACK_PACKAGE_DESCRIPTION [[
Tallyrex works like an adding machine with a paper tape, drawn in the terminal
as a sixteen-colour PC text screen of 80 columns by 25 rows. One calculation is
typed per line; the tape records it with its result and keeps the running
total. It has one memory register, a panel with the previous page's
calculations and a help page; it prints the screen through CUPS and sounds
short tones through SDL. With --window it shows the screen in a window of its
own, in the PC's font and colours.
]])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen, so dpkg-shlibdeps cannot see them: SDL2 at the first tone or the
# window's start (SDL_TLSCleanup came with 2.0.16), libcups in the print job's own
# process; and the console fonts the window reads its glyphs from, the VGA's first.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.16), libcups2 (>= 2.2), console-setup-linux, psf-unifont")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian's policy asks of a package beside the program: the copyright in its
# machine-readable form, which a plain install has too, and, in the package alone,
# the package's changelog and lintian's overrides.
set(debianFiles ${CMAKE_CURRENT_LIST_DIR}/debian)
install(FILES ${debianFiles}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tallyrex)
file(STRINGS ${debianFiles}/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^tallyrex \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(SEND_ERROR "cmake/debian/changelog does not start with version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
if(TALLYREX_DEBIAN_PACKAGE)
  find_program(GZIP gzip REQUIRED)
  set(changelogGz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
  add_custom_command(OUTPUT ${changelogGz}
    COMMAND ${CMAKE_COMMAND} -E copy ${debianFiles}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
    COMMAND ${GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
    DEPENDS ${debianFiles}/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${changelogGz})
  install(FILES ${changelogGz} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tallyrex)
  install(FILES ${debianFiles}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME tallyrex)
endif()

# A stripped program still carries the compiler's notes (.comment, .note), which
# Debian's own strip leaves out. Runs after the program's install rule, which strips.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallyrex\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

include(CPack)
