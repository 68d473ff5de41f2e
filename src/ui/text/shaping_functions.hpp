#pragma once
// The shaping libraries' functions that shaped text calls, in a table filled
// when the libraries are opened (shaping_libraries.hpp).
#include <fribidi.h>
#include <hb.h>

#include "ui/text/shaping_libraries.hpp"

namespace ui {

#define ZELQUIN_HARFBUZZ_FUNCTIONS(X) \
    X(hb_blob_create)                 \
    X(hb_blob_destroy)                \
    X(hb_buffer_add)                  \
    X(hb_buffer_clear_contents)       \
    X(hb_buffer_create)               \
    X(hb_buffer_destroy)              \
    X(hb_buffer_get_glyph_infos)      \
    X(hb_buffer_get_glyph_positions)  \
    X(hb_buffer_set_content_type)     \
    X(hb_buffer_set_direction)        \
    X(hb_buffer_set_language)         \
    X(hb_buffer_set_script)           \
    X(hb_face_create)                 \
    X(hb_face_destroy)                \
    X(hb_face_get_upem)               \
    X(hb_font_create)                 \
    X(hb_font_destroy)                \
    X(hb_font_get_face)               \
    X(hb_font_get_h_extents)          \
    X(hb_font_get_nominal_glyph)      \
    X(hb_font_set_scale)              \
    X(hb_language_get_default)        \
    X(hb_shape)                       \
    X(hb_unicode_funcs_get_default)   \
    X(hb_unicode_general_category)    \
    X(hb_unicode_script)

#define ZELQUIN_FRIBIDI_FUNCTIONS(X) \
    X(fribidi_get_bidi_types)        \
    X(fribidi_get_bracket_types)     \
    X(fribidi_get_par_embedding_levels_ex)

// The functions, named as the libraries name them: shaping().hb_shape(...).
struct ShapingFunctions {
#define ZELQUIN_SHAPING_POINTER(name) decltype(&::name) name = nullptr;
    ZELQUIN_HARFBUZZ_FUNCTIONS(ZELQUIN_SHAPING_POINTER)
    ZELQUIN_FRIBIDI_FUNCTIONS(ZELQUIN_SHAPING_POINTER)
#undef ZELQUIN_SHAPING_POINTER
};

// The functions, after waiting for the libraries (opening them here when
// nothing started it); nullptr when they are Missing.
const ShapingFunctions* shaping_functions();
// The functions of libraries known to be Ready (shaping_state() said so, or
// shaping_functions() returned them): every caller below the widgets.
const ShapingFunctions& shaping();

}  // namespace ui
