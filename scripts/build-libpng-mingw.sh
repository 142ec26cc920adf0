#!/usr/bin/env bash
# Builds libpng for 64-bit Windows (static, against MinGW's static zlib) from Debian's source
# package, once, into a folder of the build tree. Usage:
#   scripts/build-libpng-mingw.sh FOLDER
# leaves the library and its headers in FOLDER/prefix (lib/libpng16.a, include/png.h). Does
# nothing when they are already there.
set -euo pipefail
# libpng's own CMake build, static only, without its test programs.
exec "$(dirname "$0")/build-mingw-library.sh" libpng1.6 "$1" lib/libpng16.a \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
