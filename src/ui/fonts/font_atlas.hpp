#pragma once
// Building the font atlas: Noto Sans at every size the pages use, Symbola's
// arrows merged in, and whatever characters beyond the built-in ranges the
// texts on screen have needed so far (from Noto Sans where it has them, then
// the built-in Symbola's emoji, otherwise from installed fonts). Touches no toolkit context, so it
// can run on a worker thread while no context exists.
#include <imgui.h>

#include <vector>

#include "ui/fonts/system_fonts.hpp"

namespace ui {

// What to put into the atlas beyond the fixed ranges.
struct FontPlan {
    float pixel_scale = 1.f;
    std::vector<ImWchar> noto_extras;          // characters Noto Sans has
    std::vector<ImWchar> symbol_extras;        // characters the built-in Symbola has
    std::vector<SystemFontFace> system_faces;  // the rest, from installed fonts
    std::vector<float> extended_sizes;         // sizes that carry the extras
};

struct LoadedFont {
    float points;
    ImFont* font;
};

// Clears `atlas`, adds the fonts of `plan` and builds the atlas's pixels in
// both of the toolkit's formats; the fonts' input data is released.
std::vector<LoadedFont> build_font_atlas(ImFontAtlas& atlas, const FontPlan& plan);

// Whether the built-in Noto Sans has a glyph for `c`.
bool noto_sans_has(ImWchar c);
// Whether the built-in Symbola (its emoji and symbols) has a glyph for `c`.
bool built_in_symbola_has(ImWchar c);

}  // namespace ui
