# The Windows build's libraries: static, from the prefix that
# scripts/build-windows-deps fills. Targets get the names the Linux build's
# pkg-config and find modules give them, so the modules link the same names.
set(ZELQUIN_WINDOWS_DEPS_PREFIX "" CACHE PATH
    "Prefix of the Windows dependencies (printed by scripts/build-windows-deps)")
if(NOT EXISTS "${ZELQUIN_WINDOWS_DEPS_PREFIX}/.complete")
    message(FATAL_ERROR "ZELQUIN_WINDOWS_DEPS_PREFIX must name the prefix that "
                        "scripts/build-windows-deps prints, not \"${ZELQUIN_WINDOWS_DEPS_PREFIX}\"")
endif()
set(deps "${ZELQUIN_WINDOWS_DEPS_PREFIX}")

function(zelquin_windows_library name)
    cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
        INTERFACE_LINK_LIBRARIES "${arg_LIBS}"
        INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
endfunction()

# SDL_MAIN_HANDLED: main() stays the entry point (no SDL2main), so the
# launcher and the console test programs start the same way as on Linux.
zelquin_windows_library(PkgConfig::SDL2
    INCLUDES "${deps}/include/SDL2"
    LIBS "${deps}/lib/libSDL2.a" user32 gdi32 winmm imm32 ole32 oleaut32 shell32 setupapi version uuid
    DEFINES SDL_MAIN_HANDLED)
zelquin_windows_library(PkgConfig::SDL2_IMAGE
    INCLUDES "${deps}/include/SDL2"
    LIBS "${deps}/lib/libSDL2_image.a" PkgConfig::SDL2)
# Dear ImGui itself is compiled from its source (cmake/DearImGui.cmake), not
# taken from the prefix's 16-bit-character libimgui.a. Text is drawn with
# stb_truetype; Debian's libimgui also carries the FreeType builder, which
# the launcher never calls.
zelquin_windows_library(PkgConfig::STB
    INCLUDES "${deps}/include/stb"
    LIBS "${deps}/lib/libstb.a")
# HarfBuzz with its own OpenType functions only (no hb-ft, GLib or ICU).
zelquin_windows_library(PkgConfig::HARFBUZZ
    INCLUDES "${deps}/include/harfbuzz"
    LIBS "${deps}/lib/libharfbuzz.a")
zelquin_windows_library(PkgConfig::FRIBIDI
    INCLUDES "${deps}/include/fribidi"
    LIBS "${deps}/lib/libfribidi.a")
# FreeType with colour glyphs: COLR/CPAL layers, and PNG bitmaps (CBDT, sbix)
# through libpng and zlib.
zelquin_windows_library(PkgConfig::FREETYPE
    INCLUDES "${deps}/include/freetype2" "${deps}/include"
    LIBS "${deps}/lib/libfreetype.a" "${deps}/lib/libpng16.a" "${deps}/lib/libz.a")
# GNU gettext's libintl (no iconv: the catalogs' UTF-8 is handed back as is).
zelquin_windows_library(Zelquin::intl
    INCLUDES "${deps}/include"
    LIBS "${deps}/lib/libintl.a")
zelquin_windows_library(PkgConfig::SPDLOG
    INCLUDES "${deps}/include"
    DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)

set(OPENSSL_ROOT_DIR "${deps}")
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL 3.0 REQUIRED)
# Static OpenSSL needs the Windows socket and certificate-store libraries.
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)

set(GTest_DIR "${deps}/lib/cmake/GTest" CACHE PATH "GoogleTest built for Windows")
