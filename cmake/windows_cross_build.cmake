# The Windows programs, built from the same sources by the Linux build: libpng for MinGW from
# Debian's source package (once), then torvane.exe and torvane-batch.exe with the MinGW
# toolchain in a build folder of their own, <build>/windows. Target torvane_windows; the smoke
# test runs them under Wine and compares their outputs with the Linux torvane-batch's.
#
# Needs the packages of scripts/install-windows-deps.sh; without the cross compiler the
# Windows build is left out with a warning.
find_program(TORVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT TORVANE_MINGW_CXX)
    message(WARNING "x86_64-w64-mingw32-g++-posix not found (scripts/install-windows-deps.sh): "
                    "the Windows programs are not built")
    return()
endif()

set(TORVANE_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
set(TORVANE_WINDOWS_LIBPNG ${CMAKE_BINARY_DIR}/windows-libpng)
set(libpng_archive ${TORVANE_WINDOWS_LIBPNG}/prefix/lib/libpng16.a)

add_custom_command(
    OUTPUT ${libpng_archive}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-libpng-mingw.sh ${TORVANE_WINDOWS_LIBPNG}
    COMMENT "Building libpng for Windows from Debian's source package"
    USES_TERMINAL)
add_custom_target(torvane_windows_libpng DEPENDS ${libpng_archive})

# The picture libraries, the same way: libjpeg-turbo (plain C, no SIMD, so that no assembler is
# needed) and libwebp with its animation decoder, static, without their programs.
set(TORVANE_WINDOWS_LIBJPEG ${CMAKE_BINARY_DIR}/windows-libjpeg)
set(TORVANE_WINDOWS_LIBWEBP ${CMAKE_BINARY_DIR}/windows-libwebp)
set(libjpeg_archive ${TORVANE_WINDOWS_LIBJPEG}/prefix/lib/libjpeg.a)
set(libwebp_archive ${TORVANE_WINDOWS_LIBWEBP}/prefix/lib/libwebp.a)
add_custom_command(
    OUTPUT ${libjpeg_archive}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-mingw-library.sh libjpeg-turbo
        ${TORVANE_WINDOWS_LIBJPEG} lib/libjpeg.a -DENABLE_SHARED=OFF -DENABLE_STATIC=ON
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    COMMENT "Building libjpeg-turbo for Windows from Debian's source package"
    USES_TERMINAL)
add_custom_command(
    OUTPUT ${libwebp_archive}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-mingw-library.sh libwebp
        ${TORVANE_WINDOWS_LIBWEBP} lib/libwebp.a -DBUILD_SHARED_LIBS=OFF
        -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
        -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
    COMMENT "Building libwebp for Windows from Debian's source package"
    USES_TERMINAL)
add_custom_target(torvane_windows_picture_libraries
    DEPENDS ${libjpeg_archive} ${libwebp_archive})

include(ExternalProject)
ExternalProject_Add(torvane_windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${TORVANE_WINDOWS_BUILD}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DTORVANE_STB_INCLUDE_DIR=${TORVANE_STB_INCLUDE_DIR}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    # A list: the initial cache keeps its semicolons, a command line would not.
    CMAKE_CACHE_ARGS
        "-DTORVANE_MINGW_PREFIX:STRING=${TORVANE_WINDOWS_LIBPNG}/prefix;${TORVANE_WINDOWS_LIBJPEG}/prefix;${TORVANE_WINDOWS_LIBWEBP}/prefix"
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target torvane torvane-batch window_texts
    INSTALL_COMMAND ""
    # The sources are this tree's: let the inner build decide what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TORVANE_WINDOWS_BUILD}/app/torvane.exe
                     ${TORVANE_WINDOWS_BUILD}/app/torvane-batch.exe
                     ${TORVANE_WINDOWS_BUILD}/app/window_texts.exe
    DEPENDS torvane_windows_libpng torvane_windows_picture_libraries
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)

find_program(TORVANE_WINE wine)
if(NOT TORVANE_WINE)
    message(WARNING "wine not found (scripts/install-windows-deps.sh): "
                    "the Windows programs are built but not tested")
    return()
endif()
# Both tests share one Wine prefix (about 700 MB once made), one test at a time.
set(wine_prefix ${CMAKE_BINARY_DIR}/wineprefix)
if(TARGET torvane-batch AND TARGET stand_in_rom)
    add_test(NAME windows_smoke_under_wine
        COMMAND ${CMAKE_SOURCE_DIR}/app/windows_smoke_test.sh
            ${TORVANE_WINDOWS_BUILD}/app $<TARGET_FILE:torvane-batch> ${TORVANE_TEST_ROM}
            ${TORVANE_SAMPLES} ${CMAKE_BINARY_DIR}/windows-smoke ${wine_prefix})
    set_tests_properties(windows_smoke_under_wine PROPERTIES
        TIMEOUT 900 LABELS windows RESOURCE_LOCK wine_prefix)

    # make dist's packages: the zip unpacked alone converts under Wine, the Debian package's
    # programs run.
    add_test(NAME release_packages
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/make_dist_test.sh ${CMAKE_BINARY_DIR}
            ${TORVANE_TEST_ROM} ${TORVANE_SAMPLES} ${CMAKE_BINARY_DIR}/release-packages
            ${wine_prefix})
    set_tests_properties(release_packages PROPERTIES
        TIMEOUT 600 LABELS windows RESOURCE_LOCK wine_prefix)

    # The main window under Wine on a virtual X server.
    find_program(TORVANE_XVFB Xvfb)
    if(TORVANE_XVFB)
        add_test(NAME windows_window_under_wine
            COMMAND ${CMAKE_SOURCE_DIR}/app/windows_window_test.sh
                ${TORVANE_WINDOWS_BUILD}/app $<TARGET_FILE:torvane-batch> ${TORVANE_TEST_ROM}
                ${TORVANE_SAMPLES} ${CMAKE_BINARY_DIR}/windows-window ${wine_prefix})
        set_tests_properties(windows_window_under_wine PROPERTIES
            TIMEOUT 600 LABELS windows RESOURCE_LOCK wine_prefix)
    endif()
endif()
