#pragma once
// Finding the characters of a text that a font cannot draw yet. The scan is
// cheap enough to run on every label each frame: ASCII, which every font of
// the program holds, is skipped byte by byte.
#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

static_assert(sizeof(ImWchar) == sizeof(std::uint32_t),
              "the toolkit must be built with IMGUI_USE_WCHAR32 (cmake/DearImGui.cmake)");

// Appends to `missing` every character of `utf8` (decoded as the toolkit
// decodes it for drawing) outside ASCII for which `has_glyph` is false and
// that `missing` does not hold yet; characters beyond U+FFFF (emoji) too, as
// the toolkit is built with 32-bit characters. Returns true when it appended
// any.
template <class HasGlyph>
bool collect_missing_glyphs(std::string_view utf8, HasGlyph&& has_glyph,
                            std::vector<ImWchar>& missing);

// One character of `utf8` from `at`: its code point and the bytes it takes
// (at least 1). Malformed bytes decode to U+FFFD.
struct DecodedChar {
    unsigned code_point;
    int length;
};
DecodedChar decode_utf8_char(std::string_view utf8, std::size_t at);

template <class HasGlyph>
bool collect_missing_glyphs(std::string_view utf8, HasGlyph&& has_glyph,
                            std::vector<ImWchar>& missing) {
    bool added = false;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        const DecodedChar c = decode_utf8_char(utf8, i);
        i += static_cast<std::size_t>(c.length);
        const auto wide = static_cast<ImWchar>(c.code_point);
        if (has_glyph(wide)) continue;
        bool known = false;
        for (ImWchar m : missing) known = known || m == wide;
        if (known) continue;
        missing.push_back(wide);
        added = true;
    }
    return added;
}

}  // namespace ui
