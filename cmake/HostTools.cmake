# A cross build runs its build-time helpers (tools/) on the build machine:
# they are built here with the host's compiler, as a project of their own.
include(ExternalProject)
set(host_tools_dir "${CMAKE_BINARY_DIR}/host-tools")
set(ZELQUIN_EMBED_FILE "${host_tools_dir}/embed_file")
set(ZELQUIN_MAKE_ICON "${host_tools_dir}/make_icon")
ExternalProject_Add(host_tools
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/tools"
    BINARY_DIR "${host_tools_dir}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${ZELQUIN_EMBED_FILE}" "${ZELQUIN_MAKE_ICON}")
