#pragma once
// Keyboard focus over buttons, toggles and text fields: Tab and Shift+Tab
// move it in drawing order, Enter or Space activates a focused button.
#include <imgui.h>

namespace ui {

// Key indices of the keys the focus ring reads (the SDL scancodes, which the
// SDL backend also uses as the toolkit's key indices).
inline constexpr int TAB_KEY_INDEX = 43;
inline constexpr int RETURN_KEY_INDEX = 40;
inline constexpr int KEYPAD_ENTER_KEY_INDEX = 88;
inline constexpr int SPACE_KEY_INDEX = 44;
// Where the toolkit's own Tab handling is parked so that only the ring moves focus.
inline constexpr int PARKED_KEY_INDEX = 511;

// Hands Tab to the focus ring instead of the toolkit's own text-field tabbing.
void install_focus_keys();

// Called once at the start of every frame: applies Tab / Shift+Tab to last frame's order.
void begin_focus_frame();

// Adds a focusable widget in drawing order; true when it holds the focus.
bool register_focusable(ImGuiID id);
void set_focus(ImGuiID id);
// Forgets the focus and the order (a new GUI context starts without either).
void reset_focus();
ImGuiID focused_id();
// True while the focus was last moved by the keyboard: only then is it marked.
bool focus_ring_visible();

// Enter or Space pressed this frame (for the focused button).
bool activation_key_pressed();

}  // namespace ui
