/*
 * Turns one code point of the embedded Symbola font into a white picture whose alpha is the
 * glyph's coverage. It measures the glyph, makes a canvas that holds both the text-line cell and
 * the glyph's own box, renders into it and expands the result to RGBA.
 */
#include "ui/fonts/emoji_glyph.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <embedded/symbola_ttf.hpp>
#include <vector>

namespace ui {

using images::RgbaImage;

std::optional<RgbaImage> rasterise_emoji(char32_t code_point, int pixel_height) {
    const auto font = embedded::symbola_ttf();
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        return std::nullopt;
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(code_point));
    // Index 0 is the font's missing-character glyph, which must not be drawn as if it were the
    // emoji.
    if (index == 0) return std::nullopt;

    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixel_height));
    int ascent = 0, descent = 0, line_gap = 0, advance = 0, bearing = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int baseline = static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
    const int advance_px = static_cast<int>(std::ceil(static_cast<float>(advance) * scale));
    // The box is relative to the pen position and the baseline, with y growing downwards. For x0 =
    // -2, x1 = 30 and an advance of 28, left is -2 and right is 30, so the canvas is 32 wide and
    // nothing is cut off.
    const int left = std::min(0, x0), right = std::max(advance_px, x1);
    const int top = std::min(0, baseline + y0), bottom = std::max(pixel_height, baseline + y1);

    RgbaImage image;
    image.width = static_cast<std::uint32_t>(right - left);
    image.height = static_cast<std::uint32_t>(bottom - top);
    std::vector<unsigned char> coverage(std::size_t{image.width} * image.height, 0);
    const int glyph_w = x1 - x0, glyph_h = y1 - y0;
    // A glyph without an outline has an empty box; its canvas stays fully transparent.
    if (glyph_w > 0 && glyph_h > 0) {
        unsigned char* origin =
            coverage.data() + std::size_t(baseline + y0 - top) * image.width + (x0 - left);
        // The stride is the canvas width, not the glyph's, so that each glyph row lands on its own
        // canvas row.
        stbtt_MakeGlyphBitmap(&info, origin, glyph_w, glyph_h, static_cast<int>(image.width), scale,
                              scale, index);
    }
    image.pixels.resize(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        image.pixels[i * 4 + 0] = 255;
        image.pixels[i * 4 + 1] = 255;
        image.pixels[i * 4 + 2] = 255;
        image.pixels[i * 4 + 3] = coverage[i];
    }
    return image;
}

}  // namespace ui
