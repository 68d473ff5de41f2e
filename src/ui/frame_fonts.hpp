#pragma once
// The fonts of the current frame context, as the widgets draw with them.
#include <imgui.h>

#include <string_view>

#include "ui/fonts/fonts.hpp"

namespace ui {

// The current context's loaded font closest to `points`.
ImFont* font(float points);

// Text drawn at `points` this frame: the current context notes the
// characters its font lacks, to add them between frames.
void note_text(std::string_view utf8, float points);

// Pushes the font of that size for the lifetime of the object.
class FontScope {
  public:
    explicit FontScope(float points) { ImGui::PushFont(font(points)); }
    ~FontScope() { ImGui::PopFont(); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
};

}  // namespace ui
