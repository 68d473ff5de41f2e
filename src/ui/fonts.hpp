#pragma once
// The program's fonts: Noto Sans at every size the pages use, with the few
// symbols it lacks (arrows) merged in from Symbola. Fonts are rasterised at
// the display's pixel scale so text stays sharp; sizes stay in points.
#include <imgui.h>

namespace ui {

inline constexpr float BODY_TEXT_SIZE = 12.5f;  // body and button text

// Adds the fonts to the current context's atlas (cleared first) and sets the
// global font scale so that a font of N points draws N points high.
void load_fonts(float pixel_scale);

// The loaded font closest to `points`.
ImFont* font(float points);

// Pushes the font of that size for the lifetime of the object.
class FontScope {
  public:
    explicit FontScope(float points) { ImGui::PushFont(font(points)); }
    ~FontScope() { ImGui::PopFont(); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
};

}  // namespace ui
