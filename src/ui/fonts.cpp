/*
 * Fills the current ImGui context's atlas with Noto Sans at nine fixed sizes and picks among them
 * by nearest size. load_fonts clears the atlas and g_fonts together, because the table points at
 * fonts the atlas owns, and then builds the glyphs. font only reads the table, so before any load
 * it returns ImGui's current font.
 */
#include "ui/fonts.hpp"

#include <array>
#include <cmath>
#include <embedded/noto_sans_ttf.hpp>
#include <embedded/symbola_ttf.hpp>
#include <utility>
#include <vector>

namespace ui {
namespace {

struct LoadedFont {
    float points;
    ImFont* font;
};
std::vector<LoadedFont> g_fonts;

// Sizes the pages use; the large ones hold only the headers' ASCII text.
constexpr std::array<float, 5> kBodySizes = {12.5f, 14.f, 16.f, 18.f, 20.f};
constexpr std::array<float, 4> kDisplaySizes = {40.f, 42.f, 48.f, 80.f};

// Each list holds pairs of first and last character, both inclusive, ended by 0. ImGui keeps the
// pointer rather than a copy, so the lists must live until Build.
const ImWchar kBodyRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1
    0x0100, 0x017F,  // Latin Extended-A
    0x2013, 0x2026,  // dashes, quotes, bullet, ellipsis
    0,
};
const ImWchar kDisplayRanges[] = {0x0020, 0x007E, 0};
const ImWchar kSymbolRanges[] = {0x25B6, 0x25B6, 0x25C0, 0x25C0, 0};

ImFont* add_font(ImFontAtlas* atlas, float points, float scale, const ImWchar* ranges,
                 bool with_symbols) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes are compiled in
    config.OversampleH = points >= 40.f ? 1 : 2;
    config.OversampleV = 1;
    const auto noto = embedded::noto_sans_ttf();
    ImFont* f =
        atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(noto.data()),
                                    static_cast<int>(noto.size()), points * scale, &config, ranges);
    if (with_symbols) {
        ImFontConfig merge;
        merge.FontDataOwnedByAtlas = false;
        // Merging adds glyphs to the font added just before, so this must directly follow the Noto
        // Sans call.
        merge.MergeMode = true;
        merge.OversampleH = 1;
        const auto symbols = embedded::symbola_ttf();
        atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(symbols.data()),
                                    static_cast<int>(symbols.size()), points * scale, &merge,
                                    kSymbolRanges);
    }
    return f;
}

}  // namespace

void load_fonts(float pixel_scale) {
    // Written as a negation so that NaN also falls back to 1.
    if (!(pixel_scale > 0.f)) pixel_scale = 1.f;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    g_fonts.clear();
    for (float points : kBodySizes)
        g_fonts.push_back({points, add_font(io.Fonts, points, pixel_scale, kBodyRanges, true)});
    for (float points : kDisplaySizes)
        g_fonts.push_back(
            {points, add_font(io.Fonts, points, pixel_scale, kDisplayRanges, points == 40.f)});
    io.FontDefault = g_fonts.front().font;
    // At pixel scale 2 the 14-point font is rasterised at 28 pixels and drawn at half size, which
    // is 14 points again.
    io.FontGlobalScale = 1.f / pixel_scale;
    io.Fonts->Build();
    // The atlas keeps a copy of the font file per size; the glyphs are built now.
    io.Fonts->ClearInputData();
}

ImFont* font(float points) {
    ImFont* best = nullptr;
    float best_distance = 1e9f;
    for (const auto& f : g_fonts) {
        const float d = std::fabs(f.points - points);
        // The strict comparison gives a tie to the earlier, smaller size: 15 picks 14, not 16.
        if (d < best_distance) {
            best_distance = d;
            best = f.font;
        }
    }
    return best ? best : ImGui::GetFont();
}

}  // namespace ui
