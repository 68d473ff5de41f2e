#pragma once
// Drawing a shaped text layout (ui/text) into the window's draw list: each
// glyph from the texture of its glyph page, placed as the toolkit places the
// glyphs of its own font; the glyphs of selected clusters in the selection's
// text colour over its fill; colour glyphs in their own colours (only the
// text's alpha applies).
#include <imgui.h>

#include "ui/text/text_lines.hpp"
#include "ui/text_selection.hpp"

namespace ui {

struct ShapedLook {
    ImU32 colour;
    ImU32 selected_colour;
    ImU32 selection_fill;
};

void draw_shaped_lines(const TextLayout& layout, ImVec2 origin, const ShapedLook& look,
                       ByteRange selected);

}  // namespace ui
