# Cross build for 64-bit Windows with Debian's mingw-w64 compilers of the
# posix thread model (std::thread and std::mutex work as on Linux).
#   cmake -S . -B build/windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DZELQUIN_WINDOWS_DEPS_PREFIX=<prefix printed by scripts/build-windows-deps>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELQUIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELQUIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELQUIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELQUIN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ZELQUIN_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZELQUIN_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the mingw-w64 runtime and the prefix of the
# Windows dependencies; programs (the build's own tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELQUIN_MINGW_TRIPLE})
if(ZELQUIN_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${ZELQUIN_WINDOWS_DEPS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELQUIN_WINDOWS_DEPS_PREFIX)

# Reproducible output: the same sources give the same bytes wherever they are
# built. The folders of this build go into __FILE__ and debug information
# under fixed names (the build folder last, as it may lie inside the source
# folder and the last matching map wins), and the linker leaves the time of
# the link out of the PE headers.
set(zelquin_prefix_maps "\"-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.\"")
if(ZELQUIN_WINDOWS_DEPS_PREFIX)
    string(APPEND zelquin_prefix_maps " \"-ffile-prefix-map=${ZELQUIN_WINDOWS_DEPS_PREFIX}=windows-deps\"")
endif()
string(APPEND zelquin_prefix_maps " \"-ffile-prefix-map=${CMAKE_BINARY_DIR}=build\"")
set(CMAKE_C_FLAGS_INIT "${zelquin_prefix_maps}")
set(CMAKE_CXX_FLAGS_INIT "${zelquin_prefix_maps}")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
