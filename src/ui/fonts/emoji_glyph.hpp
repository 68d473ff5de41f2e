#pragma once
// The tiles' fallback emoji, rasterised from the built-in Symbola font at the
// tile's size into a picture of their own each, outside the font atlas (which
// holds the text sizes only).
#include <optional>

#include "images/rgba_image.hpp"

namespace ui {

// White glyph coverage of `code_point` in the alpha channel, laid out as one
// character of a text line `pixel_height` pixels high: as wide as the glyph's
// advance, the baseline at the font's ascent, widened where the glyph
// overhangs. Nothing when the font has no such glyph.
std::optional<images::RgbaImage> rasterise_emoji(char32_t code_point, int pixel_height);

}  // namespace ui
