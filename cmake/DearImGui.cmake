# Dear ImGui compiled from Debian's source package of the installed version
# (unpacked by scripts/fetch-imgui-source, which scripts/setup runs), with
# 32-bit characters so that text beyond U+FFFF (emoji) is drawn and typed as
# itself. Debian's prebuilt libimgui.a has 16-bit characters. The same source
# gives the SDL2 back end. Targets: imgui, imgui_backends.
# The Windows cross-build takes the version installed on the Linux machine
# that builds it, as scripts/build-windows-deps does.
execute_process(COMMAND dpkg-query -W -f=\${source:Version} libimgui-dev
    OUTPUT_VARIABLE imgui_installed_version RESULT_VARIABLE imgui_query_failed)
set(ZELQUIN_IMGUI_SOURCE_DIR "" CACHE PATH
    "Unpacked Dear ImGui source (default: the cache folder of scripts/fetch-imgui-source)")
if(ZELQUIN_IMGUI_SOURCE_DIR)
    set(imgui_source "${ZELQUIN_IMGUI_SOURCE_DIR}")
else()
    set(imgui_source "$ENV{HOME}/.cache/zelquin-launcher/imgui-source/${imgui_installed_version}")
endif()
if(imgui_query_failed OR NOT EXISTS "${imgui_source}/.complete")
    message(FATAL_ERROR "Dear ImGui's source (${imgui_installed_version}) is not unpacked at "
                        "\"${imgui_source}\": run scripts/setup, which fetches it")
endif()
message(STATUS "Dear ImGui from ${imgui_source}")

add_library(imgui STATIC
    "${imgui_source}/imgui.cpp" "${imgui_source}/imgui_draw.cpp" "${imgui_source}/imgui_tables.cpp"
    "${imgui_source}/imgui_widgets.cpp" "${imgui_source}/misc/cpp/imgui_stdlib.cpp")
target_include_directories(imgui SYSTEM PUBLIC "${imgui_source}" "${imgui_source}/misc/cpp")
target_compile_definitions(imgui PUBLIC IMGUI_USE_WCHAR32)
if(WIN32)
    # The Windows build has always used the toolkit's own copies of the stb
    # rasteriser and packer; the launcher's stb_truetype comes from the prefix.
    target_link_libraries(imgui PUBLIC PkgConfig::STB)
else()
    # As Debian builds it: Debian's stb rasteriser and packer (libstb).
    target_compile_definitions(imgui PRIVATE
        IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>"
        IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION "IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
    pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
    target_link_libraries(imgui PUBLIC PkgConfig::STB m)
endif()
# Third-party sources: no warnings of ours, and no sanitizers.
target_compile_options(imgui PRIVATE -w -fno-sanitize=all)
set_target_properties(imgui PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

add_library(imgui_backends STATIC "${imgui_source}/backends/imgui_impl_sdl.cpp")
target_include_directories(imgui_backends SYSTEM PUBLIC "${imgui_source}/backends")
target_link_libraries(imgui_backends PUBLIC imgui PkgConfig::SDL2 ${CMAKE_DL_LIBS})
target_compile_options(imgui_backends PRIVATE -w -fno-sanitize=all)
set_target_properties(imgui_backends PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
