/*
 * Draws a laid-out text line by line, first the selection's fill and then a textured rectangle for
 * each visible glyph, so the glyphs lie over the fill. A glyph is fetched from the cache before
 * its page's texture is asked for, because fetching may add pixels to the page and raise its
 * version. The textures are kept in the frame context and made again when that version has moved
 * on.
 */
#include "ui/shaped_drawing.hpp"

#include <imgui_internal.h>

#include <cstdio>

#include "ui/frame_context.hpp"
#include "ui/texture.hpp"

namespace ui {
namespace {

// The texture of a glyph page, made again when the page has grown since.
ImTextureID page_texture(std::uint32_t page) {
    FrameContext& context = frame_context();
    GlyphPageTextures& textures = context.glyph_pages;
    const std::vector<GlyphPage>& pages = context.shaped_text().glyphs().pages();
    const int frame = ImGui::GetFrameCount();
    // A texture replaced during a frame is retired rather than destroyed, as draw commands already
    // recorded still name its id. The first call in another frame lets the retired ones go.
    if (textures.retired_in_frame != frame) {
        textures.retired.clear();
        textures.retired_in_frame = frame;
    }
    if (textures.pages.size() < pages.size()) textures.pages.resize(pages.size());
    GlyphPageTextures::Page& made = textures.pages[page];
    // A failed creation leaves the texture empty, so the next call tries again.
    if (!made.texture || made.version != pages[page].version) {
        if (made.texture) textures.retired.push_back(*made.texture);
        char name[32];
        std::snprintf(name, sizeof name, "glyph page %u", static_cast<unsigned>(page));
        made.texture = create_texture(name, pages[page].image, {TextureFilter::Linear, false});
        made.version = pages[page].version;
    }
    return made.texture ? made.texture->id() : ImTextureID{};
}

// Both ranges are half-open: a cluster 3..5 does not overlap a selection 5..8, but it does overlap
// 4..8.
bool overlaps(const VisualCluster& c, ByteRange selected) {
    return c.begin < selected.end && selected.begin < c.end;
}

// White multiplies a texel by one, so a colour glyph keeps its hues and only fades:
// half-transparent red text gives half-transparent white.
ImU32 alpha_only(ImU32 colour) {
    return (colour & IM_COL32_A_MASK) | (IM_COL32_WHITE & ~IM_COL32_A_MASK);
}

}  // namespace

void draw_shaped_lines(const TextLayout& layout, ImVec2 origin, const ShapedLook& look,
                       ByteRange selected) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    FrameContext& context = frame_context();
    GlyphCache& glyphs = context.shaped_text().glyphs();
    FontFaces& faces = context.shaped_text().faces();
    const float font_scale = ImGui::GetIO().FontGlobalScale;  // points per pixel
    // Glyph boxes and baselines are in pixels and take this factor, while placed.x and the line's
    // edges are added as they stand: at 0.5 a glyph 20 pixels wide covers 10 units.
    const float per_pixel = font_scale > 0.f ? font_scale : 1.f;
    const ImVec4 clip = dl->_ClipRectStack.back();
    for (const LaidOutLine& line : layout.lines) {
        const float top = origin.y + line.top;
        if (top > clip.w || origin.y + line.bottom < clip.y) continue;  // out of sight
        // The selection's fill under the selected clusters, joined where they touch.
        if (!selected.empty()) {
            for (std::size_t i = 0; i < line.clusters.size();) {
                if (!overlaps(line.clusters[i], selected)) {
                    ++i;
                    continue;
                }
                const float x0 = line.clusters[i].x0;
                while (i < line.clusters.size() && overlaps(line.clusters[i], selected)) ++i;
                const float x1 = line.clusters[i - 1].x1;
                dl->AddRectFilled({origin.x + x0, top}, {origin.x + x1, origin.y + line.bottom},
                                  look.selection_fill);
            }
        }
        ImTextureID current{};
        bool pushed = false;
        for (const PlacedGlyph& placed : line.glyphs) {
            const CachedGlyph& glyph = glyphs.glyph(placed);
            if (!glyph.visible) continue;
            const ImTextureID texture = page_texture(glyph.page);
            if (!texture) continue;  // the page's texture could not be made
            if (!pushed || texture != current) {
                // Popping before the next push keeps one texture at most on the stack for this
                // line; the pop after the loop removes it.
                if (pushed) dl->PopTextureID();
                dl->PushTextureID(texture);
                current = texture;
                pushed = true;
            }
            const bool in_selection = overlaps(line.clusters[placed.cluster], selected);
            ImU32 colour = in_selection ? look.selected_colour : look.colour;
            if (glyph.colour) colour = alpha_only(colour);
            const float baseline = faces.baseline(placed.pixel_size);
            const ImVec2 a{origin.x + placed.x + glyph.left * per_pixel,
                           top + (baseline - placed.rise + glyph.top) * per_pixel};
            const ImVec2 b{a.x + glyph.width * per_pixel, a.y + glyph.height * per_pixel};
            dl->PrimReserve(6, 4);
            dl->PrimRectUV(a, b, {glyph.u0, glyph.v0}, {glyph.u1, glyph.v1}, colour);
        }
        if (pushed) dl->PopTextureID();
    }
}

}  // namespace ui
