# The Debian package of the Linux programs (CPack), made by `make dist` (scripts/make-dist.sh):
# torvane and torvane-batch in /usr/bin, the README in /usr/share/doc/torvane. The stb code
# built into them is public domain or MIT; every other library is a dependency. The package's
# dependencies come from dpkg-shlibdeps, from the libraries the programs are linked with.
if(NOT TARGET torvane OR NOT TARGET torvane-batch)
    return()
endif()
install(TARGETS torvane torvane-batch RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/torvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "Torvane developers")
set(CPACK_PACKAGE_CONTACT "Torvane developers <torvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pictures as IBM CGA video memory for composite colour")
# One string: CMake would join several with semicolons.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Torvane turns a picture (PNG, JPEG, BMP, GIF or WebP) into video memory data for the IBM\n"
    "Color Graphics Adapter so that the card's composite output, seen on an NTSC colour\n"
    "television, looks like the picture: torvane shows the match in a window, torvane-batch\n"
    "runs it from the command line.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY torvane)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
