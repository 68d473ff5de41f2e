#pragma once
// The glyphs of shaped text, by face, glyph index and size, rasterised once
// and kept in pages of RGBA pixels that the widgets turn into textures: an
// outline glyph white with its coverage as alpha, rasterised as the
// toolkit's atlas rasterises its glyphs (stb_truetype, the same horizontal
// oversampling and filter, so shaped text looks like the text beside it); a
// colour glyph (an emoji of a colour font, through FreeType) in its own
// colours, straight alpha, scaled to the text's size.
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "images/rgba_image.hpp"
#include "ui/text/font_faces.hpp"
#include "ui/text/text_lines.hpp"

namespace ui {

struct CachedGlyph {
    bool visible = false;  // false: nothing to draw (a blank, or a glyph that failed)
    bool colour = false;   // drawn in its own colours, not the text's
    std::uint32_t page = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float left = 0, top = 0;      // pixels from the pen position and the baseline (down)
    float width = 0, height = 0;  // pixels
};

struct GlyphPage {
    images::RgbaImage image;
    std::uint32_t version = 0;  // grows whenever glyphs are added
};

class GlyphCache {
  public:
    static constexpr std::uint32_t PAGE_SIZE = 512;
    explicit GlyphCache(FontFaces& faces) : faces_(faces) {}
    // The glyph, rasterised on first use.
    const CachedGlyph& glyph(const PlacedGlyph& placed);
    const std::vector<GlyphPage>& pages() const { return pages_; }

  private:
    CachedGlyph store(const images::RgbaImage& pixels, float left, float top, float width,
                      float height, bool colour);
    FontFaces& faces_;
    std::map<std::tuple<std::uint32_t, std::uint32_t, float, int>, CachedGlyph> glyphs_;
    std::vector<GlyphPage> pages_;
    // The shelf being filled on the last page.
    std::uint32_t shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
};

}  // namespace ui
