#include "ui/fonts/font_atlas.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <embedded/noto_sans_ttf.hpp>
#include <embedded/symbola_ttf.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace ui {
namespace {

// Sizes the pages use; the large ones hold only the headers' ASCII text.
constexpr std::array<float, 5> kBodySizes = {12.5f, 14.f, 16.f, 18.f, 20.f};
constexpr std::array<float, 4> kDisplaySizes = {40.f, 42.f, 48.f, 80.f};

const ImWchar kBodyRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1
    0x0100, 0x017F,  // Latin Extended-A
    0x2013, 0x2026,  // dashes, quotes, bullet, ellipsis
    0,
};
const ImWchar kDisplayRanges[] = {0x0020, 0x007E, 0};
const ImWchar kSymbolRanges[] = {0x25B6, 0x25B6, 0x25C0, 0x25C0, 0};

// Glyph ranges in the toolkit's form: pairs of first and last, then 0; the
// base ranges with each extra character added. Merged here rather than with
// the toolkit's range builder, which walks every code point up to U+10FFFF.
ImVector<ImWchar> ranges_of(const ImWchar* base, std::span<const ImWchar> extras) {
    std::vector<std::pair<ImWchar, ImWchar>> pairs;
    for (const ImWchar* r = base; r && r[0]; r += 2) pairs.emplace_back(r[0], r[1]);
    for (ImWchar c : extras) pairs.emplace_back(c, c);
    std::sort(pairs.begin(), pairs.end());
    ImVector<ImWchar> ranges;
    for (const auto& [first, last] : pairs) {
        const int n = ranges.Size;
        if (n >= 2 && first <= ranges[n - 1] + 1) {
            ranges[n - 1] = std::max(ranges[n - 1], last);
        } else {
            ranges.push_back(first);
            ranges.push_back(last);
        }
    }
    ranges.push_back(0);
    return ranges;
}

// The face's file when the rasteriser can read that face of it; nothing
// otherwise (a damaged or unreadable font must not take the atlas with it).
std::vector<unsigned char> read_font_face(const SystemFontFace& face) {
    // The name is UTF-8; as a path it opens any file on Windows too, where a
    // narrow name would go through the ANSI code page.
    const std::filesystem::path path(
        std::u8string_view(reinterpret_cast<const char8_t*>(face.file.data()), face.file.size()));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    if (bytes.empty()) return {};
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), face.index);
    stbtt_fontinfo info{};
    if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) return {};
    return bytes;
}

// The atlas reads the font's bytes where they are instead of copying them
// for every size: they outlive the build (built-in data, or a file that
// build_font_atlas holds until it ends), and the atlas, never their owner,
// leaves them alone when it clears its input data after the build.
ImFont* add_from_memory(ImFontAtlas& atlas, std::span<const unsigned char> bytes, float pixels,
                        ImFontConfig config, const ImWchar* ranges) {
    config.FontDataOwnedByAtlas = true;  // taken as it is, not copied ...
    ImFont* font =
        atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()), pixels, &config, ranges);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;  // ... and never freed by the atlas
    return font;
}

}  // namespace

std::vector<LoadedFont> build_font_atlas(ImFontAtlas& atlas, const FontPlan& plan) {
    const float scale = plan.pixel_scale > 0.f ? plan.pixel_scale : 1.f;
    atlas.Clear();

    // Every range list must outlive the build.
    const ImVector<ImWchar> extended_body = ranges_of(kBodyRanges, plan.noto_extras);
    const ImVector<ImWchar> extended_display = ranges_of(kDisplayRanges, plan.noto_extras);
    const ImVector<ImWchar> symbol_extras = ranges_of(nullptr, plan.symbol_extras);
    std::vector<ImVector<ImWchar>> face_ranges;
    std::vector<std::vector<unsigned char>> face_files;
    for (const SystemFontFace& face : plan.system_faces) {
        face_ranges.push_back(ranges_of(nullptr, face.characters));
        face_files.push_back(read_font_face(face));
    }

    const auto noto = embedded::noto_sans_ttf();
    const auto symbols = embedded::symbola_ttf();
    std::vector<LoadedFont> fonts;
    auto add_size = [&](float points, bool body) {
        const bool extended = std::find(plan.extended_sizes.begin(), plan.extended_sizes.end(),
                                        points) != plan.extended_sizes.end();
        const ImWchar* ranges = body ? kBodyRanges : kDisplayRanges;
        if (extended) ranges = body ? extended_body.Data : extended_display.Data;
        ImFontConfig config;
        config.OversampleH = points >= 40.f ? 1 : 2;
        config.OversampleV = 1;
        ImFont* font = add_from_memory(atlas, noto, points * scale, config, ranges);
        if (body || points == 40.f) {
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.OversampleH = 1;
            add_from_memory(atlas, symbols, points * scale, merge, kSymbolRanges);
        }
        if (extended && !plan.symbol_extras.empty()) {
            // Emoji are line drawings: sampled as finely as the text around them.
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.OversampleH = config.OversampleH;
            merge.OversampleV = 1;
            add_from_memory(atlas, symbols, points * scale, merge, symbol_extras.Data);
        }
        for (std::size_t i = 0; extended && i < plan.system_faces.size(); ++i) {
            if (face_files[i].empty()) continue;
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.OversampleH = config.OversampleH;
            merge.OversampleV = 1;
            merge.FontNo = plan.system_faces[i].index;
            add_from_memory(atlas, face_files[i], points * scale, merge, face_ranges[i].Data);
        }
        fonts.push_back({points, font});
    };
    for (float points : kBodySizes) add_size(points, true);
    for (float points : kDisplaySizes) add_size(points, false);

    if (!atlas.Build() && !plan.system_faces.empty()) {
        // An installed font the rasteriser could not take after all: without them.
        FontPlan built_in = plan;
        built_in.system_faces.clear();
        return build_font_atlas(atlas, built_in);
    }
    // The glyphs are made: the atlas lets go of the font files it was reading.
    atlas.ClearInputData();
    // The renderer uploads the RGBA form; making it here keeps that work off
    // the thread that draws when this runs on a worker.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    return fonts;
}

namespace {

stbtt_fontinfo font_info(std::span<const unsigned char> bytes) {
    stbtt_fontinfo font{};
    stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0));
    return font;
}

}  // namespace

bool noto_sans_has(ImWchar c) {
    static const stbtt_fontinfo info = font_info(embedded::noto_sans_ttf());
    return stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0;
}

bool built_in_symbola_has(ImWchar c) {
    static const stbtt_fontinfo info = font_info(embedded::symbola_ttf());
    return stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0;
}

}  // namespace ui
