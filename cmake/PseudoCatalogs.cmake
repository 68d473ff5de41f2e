# The two pseudo-languages, made from the translators' template at build time
# and put where the launcher finds its catalogs (locale/ beside the
# executable): en_XA (accented, about 40 % longer) and ar_XB (the same, right
# to left). Pick one with ZELQUIN_LANGUAGE=en_XA or ZELQUIN_LANGUAGE=ar_XB.
find_program(ZELQUIN_MSGFMT msgfmt REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(pseudo_template "${CMAKE_SOURCE_DIR}/po/zelquin-launcher.pot")
set(pseudo_tool "${CMAKE_SOURCE_DIR}/tools/pseudo_catalog.py")
set(pseudo_outputs)
foreach(pair "accented;en_XA" "mirrored;ar_XB")
    list(GET pair 0 kind)
    list(GET pair 1 code)
    set(po "${CMAKE_BINARY_DIR}/pseudo/${code}.po")
    set(mo "$<TARGET_FILE_DIR:zelquin-launcher>/locale/${code}/LC_MESSAGES/zelquin-launcher.mo")
    set(mo_dir "$<TARGET_FILE_DIR:zelquin-launcher>/locale/${code}/LC_MESSAGES")
    add_custom_command(
        OUTPUT "${po}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/pseudo"
        COMMAND Python3::Interpreter "${pseudo_tool}" ${kind} "${pseudo_template}" "${po}"
        DEPENDS "${pseudo_tool}" "${pseudo_template}"
        COMMENT "Making the ${code} pseudo-language"
        VERBATIM)
    add_custom_command(
        OUTPUT "${CMAKE_BINARY_DIR}/pseudo/${code}.stamp"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${mo_dir}"
        COMMAND "${ZELQUIN_MSGFMT}" --check -o "${mo}" "${po}"
        COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/pseudo/${code}.stamp"
        DEPENDS "${po}"
        VERBATIM)
    list(APPEND pseudo_outputs "${CMAKE_BINARY_DIR}/pseudo/${code}.stamp")
endforeach()
add_custom_target(pseudo_catalogs ALL DEPENDS ${pseudo_outputs})
add_dependencies(zelquin-launcher pseudo_catalogs)
