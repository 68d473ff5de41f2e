# zelquin_embed_library(<target> NAME <id> FILE <path> [NAME <id> FILE <path> ...])
# Makes a static library that holds each file as a byte array
# `embedded::<id>()` (a std::span), declared in the generated header
# `embedded/<id>.hpp`. ZELQUIN_EMBED_FILE names the embed_file helper (a
# target in a native build, a host program in a cross build).
function(zelquin_embed_library target)
    set(sources)
    set(gen_dir "${CMAKE_BINARY_DIR}/embedded")
    set(args ${ARGN})
    list(LENGTH args n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 4)
        math(EXPR i_name "${i} + 1")
        math(EXPR i_file "${i} + 3")
        list(GET args ${i_name} id)
        list(GET args ${i_file} path)
        set(cpp "${gen_dir}/${id}.cpp")
        set(hpp "${gen_dir}/embedded/${id}.hpp")
        add_custom_command(
            OUTPUT "${cpp}" "${hpp}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${gen_dir}/embedded"
            COMMAND "${ZELQUIN_EMBED_FILE}" "${path}" "${id}" "${cpp}" "${hpp}"
            DEPENDS "${ZELQUIN_EMBED_FILE}" "${path}"
            COMMENT "Embedding ${id}"
            VERBATIM)
        list(APPEND sources "${cpp}" "${hpp}")
    endforeach()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${gen_dir}")
endfunction()
