#pragma once
#include <imgui.h>

namespace ui {

// The program's look: the toolkit's light theme with a corner radius of 10
// points for interactive widgets (at rest, hovered and pressed) and the
// light theme's values that the pages rely on.
ImGuiStyle build_theme();

// Installs the theme as the look of the current context.
void install_theme();

}  // namespace ui
