/*
 * Rasterises glyphs on demand and packs them into square pages, side by side on shelves that run
 * down the page. A request is answered from the map when it can be; otherwise FreeType or
 * stb_truetype makes the pixels, and the result is copied to the last page and recorded with its
 * texture coordinates and its place relative to the pen. Only the last page is written to, and
 * each addition raises its version, so whoever turns pages into textures must compare versions
 * after asking for a glyph.
 */
#include "ui/text/glyph_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {
namespace {

using images::RgbaImage;

// The box is the size on screen and can differ from the pixel count: an outline oversampled three
// times has three times as many pixels across as its width says.
struct Raster {
    RgbaImage pixels;
    float left = 0, top = 0, width = 0, height = 0;
    bool colour = false;
};

// Only the alpha byte is overwritten; the white left in the others lets the vertex colour tint the
// glyph.
RgbaImage white_with_alpha(const std::vector<unsigned char>& coverage, int width, int height) {
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.assign(coverage.size() * 4, 255);
    for (std::size_t i = 0; i < coverage.size(); ++i) image.pixels[i * 4 + 3] = coverage[i];
    return image;
}

// An outline glyph as the toolkit's atlas makes it: rendered `oversample`
// times wider, box-filtered, and shifted by the filter's offset.
std::optional<Raster> rasterise_outline(const Face& face, std::uint32_t index, float pixel_size,
                                        int oversample) {
    const stbtt_fontinfo* info = face.outline();
    const float scale = face.scale_for(pixel_size);
    const int glyph = static_cast<int>(index);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(info, glyph, scale * static_cast<float>(oversample), scale, &x0, &y0,
                            &x1, &y1);
    // A blank such as the space has an empty box and nothing to store.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // The box filter smears each row by oversample - 1 pixels, which need room: a box 30 wide at
    // three times becomes 32, drawn 32 / 3 = 10.67 pixels wide.
    const int width = x1 - x0 + oversample - 1, height = y1 - y0;
    std::vector<unsigned char> coverage(static_cast<std::size_t>(width * height), 0);
    float sub_x = 0.f, sub_y = 0.f;
    stbtt_MakeGlyphBitmapSubpixelPrefilter(info, coverage.data(), width, height, width,
                                           scale * static_cast<float>(oversample), scale, 0.f, 0.f,
                                           oversample, 1, &sub_x, &sub_y, glyph);
    Raster raster;
    raster.pixels = white_with_alpha(coverage, width, height);
    const float os = static_cast<float>(oversample);
    // Only the horizontal start is divided, as there is no vertical oversampling. With x0 = 6 at
    // three times, the filter's shift of -1/3 gives a left of 1.67.
    raster.left = static_cast<float>(x0) / os + sub_x;
    raster.top = static_cast<float>(y0) + sub_y;
    raster.width = static_cast<float>(width) / os;
    raster.height = static_cast<float>(height);
    return raster;
}

// Scales premultiplied BGRA down (or up) by `factor` with an area average and
// returns straight RGBA, as the renderer blends.
RgbaImage scaled_bgra(const FT_Bitmap& bitmap, float factor) {
    const int sw = static_cast<int>(bitmap.width), sh = static_cast<int>(bitmap.rows);
    // Rounding up keeps a partly covered last column, and the minimum of 1 keeps tiny glyphs from
    // vanishing: 109 pixels at 0.2 give 22.
    const int dw = std::max(1, static_cast<int>(std::ceil(static_cast<float>(sw) * factor)));
    const int dh = std::max(1, static_cast<int>(std::ceil(static_cast<float>(sh) * factor)));
    RgbaImage out;
    out.width = static_cast<std::uint32_t>(dw);
    out.height = static_cast<std::uint32_t>(dh);
    out.pixels.assign(static_cast<std::size_t>(dw * dh * 4), 0);
    for (int y = 0; y < dh; ++y) {
        // Each target pixel averages the source block it covers, at least one pixel each way: at
        // 0.5, target row 1 takes source rows 2 and 3; at 2, target rows 0 and 1 both take source
        // row 0.
        const int sy0 = static_cast<int>(static_cast<float>(y) / factor);
        const int sy1 =
            std::clamp(static_cast<int>(static_cast<float>(y + 1) / factor), sy0 + 1, sh);
        for (int x = 0; x < dw; ++x) {
            const int sx0 = static_cast<int>(static_cast<float>(x) / factor);
            const int sx1 =
                std::clamp(static_cast<int>(static_cast<float>(x + 1) / factor), sx0 + 1, sw);
            double sum[4] = {0, 0, 0, 0};
            int n = 0;
            for (int sy = sy0; sy < std::min(sy1, sh); ++sy)
                for (int sx = sx0; sx < std::min(sx1, sw); ++sx, ++n) {
                    const unsigned char* p = bitmap.buffer + sy * bitmap.pitch + sx * 4;
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
                }
            if (n == 0) continue;
            const double a = sum[3] / n;
            unsigned char* d = out.pixels.data() + (static_cast<std::size_t>(y) * dw + x) * 4;
            // A fully transparent pixel stays zero, which also avoids dividing by its alpha.
            if (a <= 0.0) continue;
            // BGRA premultiplied → RGBA straight.
            const auto straight = [&](double premultiplied) {
                // Summing the premultiplied values first keeps transparent neighbours from tinting
                // the edge. With four pixels, a colour sum of 200 and an alpha sum of 400, a is
                // 100 and the result is 200 * 255 / 400, rounded to 128.
                return static_cast<unsigned char>(
                    std::min(255.0, premultiplied * 255.0 / (a * n) + 0.5));
            };
            d[0] = straight(sum[2]);
            d[1] = straight(sum[1]);
            d[2] = straight(sum[0]);
            d[3] = static_cast<unsigned char>(std::lround(a));
        }
    }
    return out;
}

// A glyph through FreeType: a colour glyph (a bitmap strike scaled to the
// size, or colour layers rendered at it), or the gray coverage of a face
// stb_truetype could not read.
std::optional<Raster> rasterise_freetype(const Face& face, std::uint32_t index, float pixel_size) {
    FT_Face ft = face.freetype();
    // The em's size in pixels. A scalable face is set to it in 1/64 units at 72 dpi, where a point
    // is a pixel.
    const float ppem = face.scale_for(pixel_size) * face.units_per_em();
    float factor = 1.f;
    if (!FT_IS_SCALABLE(ft) && FT_HAS_FIXED_SIZES(ft)) {
        // The strike nearest above the size (else the largest), scaled down to it.
        int best = 0;
        for (int i = 0; i < ft->num_fixed_sizes; ++i) {
            const float y = static_cast<float>(ft->available_sizes[i].y_ppem) / 64.f;
            const float b = static_cast<float>(ft->available_sizes[best].y_ppem) / 64.f;
            // For 20 among strikes of 16, 32 and 64, the search leaves 16 for 32 and then refuses
            // 64, so the factor is 0.625. For 100 it climbs to 64 and scales up by 1.5625.
            if ((b < ppem && y > b) || (y >= ppem && y < b)) best = i;
        }
        if (FT_Select_Size(ft, best) != 0) return std::nullopt;
        factor = ppem / (static_cast<float>(ft->available_sizes[best].y_ppem) / 64.f);
    } else if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64.f)), 72, 72) !=
               0) {
        return std::nullopt;
    }
    if (FT_Load_Glyph(ft, index, FT_LOAD_COLOR) != 0) return std::nullopt;
    // A strike is loaded as a bitmap already; outlines still have to be rendered.
    if (ft->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return std::nullopt;
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return std::nullopt;
    Raster raster;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        raster.pixels = scaled_bgra(bitmap, factor);
        raster.colour = true;
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // FreeType's rows may be padded, so they are copied one by one, stepping by the pitch,
        // into tightly packed coverage.
        std::vector<unsigned char> coverage(std::size_t{bitmap.width} * bitmap.rows);
        for (unsigned y = 0; y < bitmap.rows; ++y)
            std::copy_n(bitmap.buffer + static_cast<int>(y) * bitmap.pitch, bitmap.width,
                        coverage.data() + std::size_t{y} * bitmap.width);
        raster.pixels = white_with_alpha(coverage, static_cast<int>(bitmap.width),
                                         static_cast<int>(bitmap.rows));
        // Gray coverage is not resampled, so its offsets must stay in its own pixels.
        factor = 1.f;
    } else {
        return std::nullopt;
    }
    raster.left = static_cast<float>(ft->glyph->bitmap_left) * factor;
    // FreeType counts the top upwards from the baseline, the cache downwards: 100 at a factor of
    // 0.2 becomes -20.
    raster.top = -static_cast<float>(ft->glyph->bitmap_top) * factor;
    raster.width = static_cast<float>(raster.pixels.width);
    raster.height = static_cast<float>(raster.pixels.height);
    return raster;
}

}  // namespace

// The reference stays valid as more glyphs are added, because map entries do not move. An unknown
// face or a failed raster is stored as an invisible glyph, so it is not tried again. The size is
// compared exactly, so each distinct size gets its own raster.
const CachedGlyph& GlyphCache::glyph(const PlacedGlyph& placed) {
    const auto key =
        std::make_tuple(placed.face, placed.index, placed.pixel_size, placed.oversample);
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
    CachedGlyph made;
    if (placed.face < faces_.size()) {
        const Face& face = faces_.face(placed.face);
        std::optional<Raster> raster;
        if (face.freetype())
            raster = rasterise_freetype(face, placed.index, placed.pixel_size);
        else
            raster = rasterise_outline(face, placed.index, placed.pixel_size, placed.oversample);
        if (raster)
            made = store(raster->pixels, raster->left, raster->top, raster->width, raster->height,
                         raster->colour);
    }
    return glyphs_.emplace(key, made).first->second;
}

CachedGlyph GlyphCache::store(const RgbaImage& pixels, float left, float top, float width,
                              float height, bool colour) {
    // One blank pixel around every glyph: the linear filter reads beyond its edges.
    const std::uint32_t w = std::min(pixels.width, PAGE_SIZE - 2) + 2;
    // A glyph larger than 510 pixels is cut to fit a page with its border.
    const std::uint32_t h = std::min(pixels.height, PAGE_SIZE - 2) + 2;
    // A full shelf is closed and the next begins below its tallest glyph: at 500, a glyph needing
    // 20 would reach 520, beyond 512.
    if (pages_.empty() || shelf_x_ + w > PAGE_SIZE) {
        shelf_y_ += shelf_height_;
        shelf_x_ = 0;
        shelf_height_ = 0;
    }
    // What remains of the old page stays unused, and its version no longer changes, so its texture
    // need not be made again.
    if (pages_.empty() || shelf_y_ + h > PAGE_SIZE) {
        GlyphPage page;
        page.image.width = page.image.height = PAGE_SIZE;
        page.image.pixels.assign(std::size_t{PAGE_SIZE} * PAGE_SIZE * 4, 0);
        pages_.push_back(std::move(page));
        shelf_x_ = shelf_y_ = shelf_height_ = 0;
    }
    GlyphPage& page = pages_.back();
    const std::uint32_t x = shelf_x_ + 1, y = shelf_y_ + 1;
    // The source advances by its full width even when the copy is cut, so the rows stay aligned.
    for (std::uint32_t row = 0; row + 2 < h; ++row)
        std::copy_n(pixels.pixels.data() + std::size_t{row} * pixels.width * 4, (w - 2) * 4,
                    page.image.pixels.data() + (std::size_t{y + row} * PAGE_SIZE + x) * 4);
    ++page.version;
    shelf_x_ += w;
    shelf_height_ = std::max(shelf_height_, h);

    CachedGlyph glyph;
    glyph.visible = true;
    glyph.colour = colour;
    glyph.page = static_cast<std::uint32_t>(pages_.size() - 1);
    const float size = static_cast<float>(PAGE_SIZE);
    // The coordinates leave out the border: a glyph 10 pixels wide at the page's left edge runs
    // from 1/512 to 11/512.
    glyph.u0 = static_cast<float>(x) / size;
    glyph.v0 = static_cast<float>(y) / size;
    glyph.u1 = static_cast<float>(x + w - 2) / size;
    glyph.v1 = static_cast<float>(y + h - 2) / size;
    glyph.left = left;
    glyph.top = top;
    // A cut glyph shrinks its box in proportion instead of stretching: 510 of 600 pixels turn a
    // width of 200 into 170.
    glyph.width = width * static_cast<float>(w - 2) / static_cast<float>(pixels.width);
    glyph.height = height * static_cast<float>(h - 2) / static_cast<float>(pixels.height);
    return glyph;
}

}  // namespace ui
