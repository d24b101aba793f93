# The Debian package, made from the install rules:
#   cpack --config <build directory>/CPackConfig.cmake
# Its dependencies are the libraries the program really links, as dpkg-shlibdeps
# finds them, so they follow the build machine's distribution, and those it loads
# with dlopen, named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyrex)
set(CPACK_PACKAGE_VENDOR "The Tallyrex developers")
set(CPACK_PACKAGE_CONTACT "The Tallyrex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adding machine with a paper tape on an 80x25 text screen")
set(CPACK_PACKAGE_DESCRIPTION [[
Tallyrex works like an adding machine with a paper tape, drawn in the terminal
as a sixteen-colour PC text screen of 80 columns by 25 rows. One calculation is
typed per line; the tape records it with its result and keeps the running
total. It has one memory register, a panel with the previous page's
calculations and a help page; it prints the screen through CUPS and sounds
short tones through SDL.
]])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen, so dpkg-shlibdeps cannot see it (SDL_TLSCleanup came with 2.0.16).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.16)")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
