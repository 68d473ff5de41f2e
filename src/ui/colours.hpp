#pragma once
// Colours are 8-bit sRGB; alphas are straight (unmultiplied) values, as the
// toolkit expects them.
#include <imgui.h>

namespace ui {

constexpr ImU32 rgb(int r, int g, int b) {
    return IM_COL32(r, g, b, 255);
}
constexpr ImU32 rgba(int r, int g, int b, int a) {
    return IM_COL32(r, g, b, a);
}
constexpr ImU32 gray(int n) {
    return IM_COL32(n, n, n, 255);
}

inline ImVec4 to_vec4(ImU32 c) {
    return ImGui::ColorConvertU32ToFloat4(c);
}

// Colours shared by several pages.
inline constexpr ImU32 WINDOW_BACKGROUND = rgb(245, 247, 255);  // behind the page card
inline constexpr ImU32 WHITE = rgb(255, 255, 255);
inline constexpr ImU32 BLACK = rgb(0, 0, 0);
inline constexpr ImU32 STRONG_TEXT = BLACK;     // the theme's strong text colour
inline constexpr ImU32 NORMAL_TEXT = gray(80);  // the theme's label colour
inline constexpr ImU32 SUCCESS_GREEN = rgb(0, 183, 74);
inline constexpr ImU32 FAILURE_PINK = rgb(229, 34, 156);
inline constexpr ImU32 SECONDARY_TEXT = rgb(110, 110, 110);
inline constexpr ImU32 PANEL_FILL = rgb(248, 250, 255);
inline constexpr ImU32 PANEL_OUTLINE = rgb(220, 220, 220);
// White at alpha 64 in premultiplied terms, the outline of the coloured
// buttons: what it adds to the colour below is 137 per channel, while the
// colour below keeps (255 - 64) / 255 of itself.
inline constexpr ImU32 BUTTON_OUTLINE_PREMULTIPLIED = rgba(137, 137, 137, 64);

// A premultiplied colour laid over an opaque one, as the opaque colour that
// results (the toolkit blends straight alphas only).
constexpr ImU32 premultiplied_over(ImU32 premultiplied, ImU32 opaque_below) {
    const auto channel = [](ImU32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    const int alpha = channel(premultiplied, IM_COL32_A_SHIFT);
    const auto mix = [&](int shift) {
        const int v = channel(premultiplied, shift) +
                      (channel(opaque_below, shift) * (255 - alpha) + 127) / 255;
        return v > 255 ? 255 : v;
    };
    return rgb(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT));
}

}  // namespace ui
