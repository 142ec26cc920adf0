# Cross build for 64-bit Windows with Debian's MinGW-w64 (packages g++-mingw-w64-x86-64-posix,
# libz-mingw-w64-dev). The posix thread model is the one whose C++ library has std::thread.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DTORVANE_MINGW_PREFIX="<folder>;<folder>..." (each with include/ and lib/ of a library
#         built for MinGW: libpng, libjpeg-turbo, libwebp)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TORVANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only (plus our own prefix), programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TORVANE_MINGW_TRIPLE})
if(TORVANE_MINGW_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TORVANE_MINGW_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Passed on to the compiler checks that CMake runs in their own projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORVANE_MINGW_PREFIX)

# The programs must run on a plain Windows (and a plain Wine prefix) with no MinGW DLLs beside
# them: the C++ runtime, libgcc and winpthread are linked in, and zlib is taken as the static
# archive rather than the import library of zlib1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_LIBRARY /usr/${TORVANE_MINGW_TRIPLE}/lib/libz.a CACHE FILEPATH "zlib, static")
set(ZLIB_INCLUDE_DIR /usr/${TORVANE_MINGW_TRIPLE}/include CACHE PATH "zlib headers")
