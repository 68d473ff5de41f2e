/*
 * Draws one emoji as an image widget and records it as a label. A call looks the glyph up in the
 * frame context's cache by code point and pixel height, makes and uploads it on a miss, then
 * centres, draws and records the item. A glyph that can't be rasterised is cached too, as an entry
 * without a texture, so the failed attempt isn't repeated on later calls.
 */
#include "ui/emoji_label.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "images/rgba_image.hpp"
#include "ui/fonts/emoji_glyph.hpp"
#include "ui/frame_context.hpp"
#include "ui/texture.hpp"
#include "ui/widget_record.hpp"
#include "ui/widgets.hpp"

namespace ui {

namespace {

// The glyph's texture, sized in points at the display's pixel scale; a line
// high and no wider when the font has no such glyph.
EmojiGlyph make_glyph(char32_t code_point, int pixel_height, float pixel_scale) {
    EmojiGlyph glyph;
    glyph.size = {0.f, static_cast<float>(pixel_height) / pixel_scale};
    const std::optional<images::RgbaImage> image = rasterise_emoji(code_point, pixel_height);
    if (!image) return glyph;
    char name[32];
    std::snprintf(name, sizeof name, "emoji U+%04X", static_cast<unsigned>(code_point));
    glyph.texture = create_texture(name, *image, {TextureFilter::Linear, false});
    glyph.size = {static_cast<float>(image->width) / pixel_scale,
                  static_cast<float>(image->height) / pixel_scale};
    return glyph;
}

const EmojiGlyph& glyph_for(char32_t code_point, float points) {
    // The fonts are rasterised at the display's pixel scale; so is the glyph.
    const float font_scale = ImGui::GetIO().FontGlobalScale;
    const float pixel_scale = font_scale > 0.f ? 1.f / font_scale : 1.f;
    const int pixel_height = std::max(1, static_cast<int>(std::lround(points * pixel_scale)));
    EmojiGlyphs& glyphs = frame_context().emoji_glyphs;
    const auto key = std::make_pair(code_point, pixel_height);
    auto found = glyphs.find(key);
    if (found == glyphs.end())
        found = glyphs.emplace(key, make_glyph(code_point, pixel_height, pixel_scale)).first;
    return found->second;
}

}  // namespace

void emoji_label(std::string_view utf8, char32_t code_point, float points, ImU32 colour) {
    const EmojiGlyph& glyph = glyph_for(code_point, points);
    centre_next_item(glyph.size.x);
    // The picture is white with its coverage in alpha, so the tint alone gives the colour and one
    // cached texture serves them all.
    if (glyph.texture)
        ImGui::Image(glyph.texture->id(), glyph.size, {0, 0}, {1, 1},
                     ImGui::ColorConvertU32ToFloat4(colour));
    else
        ImGui::Dummy(glyph.size);

    // Item rectangles are in screen coordinates and belong to the last item submitted, so they are
    // read right after Image or Dummy and made relative to the main viewport.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    WidgetInfo info;
    info.role = Role::Label;
    info.label = std::string(utf8);
    info.min = {ImGui::GetItemRectMin().x - origin.x, ImGui::GetItemRectMin().y - origin.y};
    info.max = {ImGui::GetItemRectMax().x - origin.x, ImGui::GetItemRectMax().y - origin.y};
    info.text_colour = colour;
    info.font_size = points;
    info.texture = glyph.texture ? glyph.texture->id() : nullptr;
    info.access.hidden = true;  // a picture's stand-in: decoration
    record_widget(std::move(info));
}

}  // namespace ui
