#include "ui/fonts/emoji_glyph.hpp"

#include <imgui_internal.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <embedded/symbola_ttf.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "images/rgba_image.hpp"
#include "ui/texture.hpp"
#include "ui/widget_record.hpp"
#include "ui/widgets.hpp"

namespace ui {

using images::RgbaImage;

namespace {

struct Glyph {
    std::optional<Texture> texture;  // none when the glyph could not be made
    ImVec2 size;                     // in points: advance × line height
};

// Glyphs by code point and pixel height, one set per toolkit context. A set
// is released when its context shuts down, while the renderer still exists.
using GlyphSet = std::map<std::pair<char32_t, int>, Glyph>;
std::map<ImGuiContext*, GlyphSet>& glyph_sets() {
    static std::map<ImGuiContext*, GlyphSet> sets;
    return sets;
}

GlyphSet& glyphs_of_current_context() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto& sets = glyph_sets();
    auto found = sets.find(context);
    if (found != sets.end()) return found->second;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = [](ImGuiContext* ending, ImGuiContextHook*) { glyph_sets().erase(ending); };
    ImGui::AddContextHook(context, &hook);
    return sets[context];
}

// White glyph coverage in the alpha channel, laid out as one character of a
// text line `pixel_height` high: as wide as the glyph's advance, the baseline
// at the font's ascent. The picture is widened where the glyph overhangs.
Glyph make_glyph(char32_t code_point, int pixel_height, float pixel_scale) {
    Glyph glyph;
    glyph.size = {0.f, static_cast<float>(pixel_height) / pixel_scale};
    const auto font = embedded::symbola_ttf();
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        return glyph;
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(code_point));
    if (index == 0) return glyph;

    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixel_height));
    int ascent = 0, descent = 0, line_gap = 0, advance = 0, bearing = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int baseline = static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
    const int advance_px = static_cast<int>(std::ceil(static_cast<float>(advance) * scale));
    const int left = std::min(0, x0), right = std::max(advance_px, x1);
    const int top = std::min(0, baseline + y0), bottom = std::max(pixel_height, baseline + y1);

    RgbaImage image;
    image.width = static_cast<std::uint32_t>(right - left);
    image.height = static_cast<std::uint32_t>(bottom - top);
    std::vector<unsigned char> coverage(std::size_t{image.width} * image.height, 0);
    const int glyph_w = x1 - x0, glyph_h = y1 - y0;
    if (glyph_w > 0 && glyph_h > 0) {
        unsigned char* origin =
            coverage.data() + std::size_t(baseline + y0 - top) * image.width + (x0 - left);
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
    char name[32];
    std::snprintf(name, sizeof name, "emoji U+%04X", static_cast<unsigned>(code_point));
    glyph.texture = create_texture(name, image, {TextureFilter::Linear, false});
    glyph.size = {static_cast<float>(image.width) / pixel_scale,
                  static_cast<float>(image.height) / pixel_scale};
    return glyph;
}

const Glyph& glyph_for(char32_t code_point, float points) {
    // The fonts are rasterised at the display's pixel scale; so is the glyph.
    const float font_scale = ImGui::GetIO().FontGlobalScale;
    const float pixel_scale = font_scale > 0.f ? 1.f / font_scale : 1.f;
    const int pixel_height = std::max(1, static_cast<int>(std::lround(points * pixel_scale)));
    GlyphSet& glyphs = glyphs_of_current_context();
    const auto key = std::make_pair(code_point, pixel_height);
    auto found = glyphs.find(key);
    if (found == glyphs.end())
        found = glyphs.emplace(key, make_glyph(code_point, pixel_height, pixel_scale)).first;
    return found->second;
}

}  // namespace

void emoji_label(std::string_view utf8, char32_t code_point, float points, ImU32 colour) {
    const Glyph& glyph = glyph_for(code_point, points);
    centre_next_item(glyph.size.x);
    if (glyph.texture)
        ImGui::Image(glyph.texture->id(), glyph.size, {0, 0}, {1, 1},
                     ImGui::ColorConvertU32ToFloat4(colour));
    else
        ImGui::Dummy(glyph.size);

    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    WidgetInfo info;
    info.role = Role::Label;
    info.label = std::string(utf8);
    info.min = {ImGui::GetItemRectMin().x - origin.x, ImGui::GetItemRectMin().y - origin.y};
    info.max = {ImGui::GetItemRectMax().x - origin.x, ImGui::GetItemRectMax().y - origin.y};
    info.text_colour = colour;
    info.font_size = points;
    info.texture = glyph.texture ? glyph.texture->id() : nullptr;
    record_widget(std::move(info));
}

}  // namespace ui
