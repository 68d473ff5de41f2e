#pragma once
// The tiles' fallback emoji drawn as labels, each glyph in a small texture of
// its own made from the built-in Symbola font, outside the font atlas (which
// holds the text sizes only).
#include <imgui.h>

#include <string_view>

namespace ui {

// Draws the glyph of `code_point` as a label `points` high in `colour`,
// centred in the available width, as the toolkit would draw one character of
// text, and records it as a label whose text is `utf8`. The glyph's texture is made on first use
// and kept for the life of the frame context.
void emoji_label(std::string_view utf8, char32_t code_point, float points, ImU32 colour);

}  // namespace ui
