#pragma once
// Our thin layer over the toolkit's widgets: each draws one widget with the
// look the pages ask for and adds it to the frame's widget record.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/fonts/fonts.hpp"

namespace ui {

struct LabelStyle {
    float size = BODY_TEXT_SIZE;
    std::optional<ImU32> colour;  // none: the theme's label colour
    bool selectable = true;       // the player can select characters and copy them
    bool centred = false;         // centred in the available width (each line block as a whole)
    // Aligned by its own text's direction alone, as a browser's dir="auto"
    // (text from outside, such as a server's reply): a left-to-right text
    // stays at the left even in a right-to-left window. Otherwise a label
    // stands at the window's start edge, and at the right wherever its own
    // text is right-to-left.
    bool own_direction = false;
};
// A label that wraps at the right edge of the available region; a selectable
// one lets the pointer select its characters (drawn in selectable_text.cpp).
void label(std::string_view text, const LabelStyle& style = {});
// The size the label takes when wrapped at `wrap_width`.
ImVec2 label_size(std::string_view text, float size, float wrap_width);

struct ButtonStyle {
    float text_size = BODY_TEXT_SIZE;
    std::optional<ImU32> text_colour;  // none: the theme's button text
    std::optional<ImU32> fill;         // none: the theme's fill for each state
    std::optional<ImU32> outline;      // none: the theme's outline for each state
    float outline_width = 1.f;
    std::optional<float> corner_radius;  // none: the theme's (10)
    ImVec2 min_size{0.f, 0.f};
    bool centred = false;
};
// True in the frame the button is activated (primary click released over it,
// or Enter/Space while it holds the keyboard focus). A disabled button is drawn
// in the disabled look and never activates.
bool button(std::string_view text, const ButtonStyle& style = {}, bool enabled = true);
ImVec2 button_size(std::string_view text, const ButtonStyle& style);

struct TextFieldStyle {
    std::string hint;
    bool masked = false;
    float width = 280.f;  // narrowed to the available width
};
// A single-line field bound to `text`; Enter does not submit anything. `id` must
// be unique within the page.
void text_field(std::string_view id, std::string& text, const TextFieldStyle& style);

// A flat on/off text label without a frame, highlighted while `on`; flips `on`
// when activated and returns true then.
bool text_toggle(std::string_view text, bool& on);

// A rotating busy indicator `size` points square; keeps frames coming.
void spinner(float size);

// A picture of exactly `size` points.
void image(ImTextureID texture, ImVec2 size, std::string_view name);

// Vertical or horizontal space on top of the item spacing.
void vertical_space(float points);
void horizontal_space(float points);

// Moves the cursor so that an item `width` wide is centred in the available width.
void centre_next_item(float width);

}  // namespace ui
