#pragma once
// Keyboard focus over buttons, toggles and text fields: Tab and Shift+Tab
// move it in drawing order and show the focus ring; Enter or Space activates
// the focused button while the ring shows. A pointer press moves the focus
// without the ring.
#include <imgui.h>

#include <vector>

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

// Called once at the end of every frame: a primary click that no focusable
// widget took (empty space, a label) takes the focus away.
void end_focus_frame();

// Adds a focusable widget in drawing order; true when it holds the focus.
bool register_focusable(ImGuiID id);
void set_focus(ImGuiID id);
// The pointer pressed the widget: it takes the focus, unmarked.
void focus_by_pointer(ImGuiID id);
// A screen reader moved the focus: as a Tab move, the ring shows it.
void focus_by_reader(ImGuiID id);
// Unmarks the focus until the keyboard moves it again, so that Enter and
// Space activate nothing in the meantime.
void hide_focus_ring();
// The widget gives the focus up (Escape in a text field): nothing holds it
// until the player picks a control again.
void release_focus(ImGuiID id);
// Forgets the focus and the order (a new GUI context starts without either).
void reset_focus();
ImGuiID focused_id();
// True while the focus was last moved by the keyboard: only then is it marked.
bool focus_ring_visible();

// The keys whose press in the coming frame is the desktop repeating a held
// key (the event loop hands them over before each frame; none unless told).
// Text fields take such presses like any other; activation ignores them.
void set_repeated_key_presses(std::vector<int> keys);

// Enter or Space pressed this frame (not a held key's repeats) while the
// focus ring shows: a focused button or toggle is then activated. Without the
// ring on screen the player cannot know which control the keys would reach.
bool activation_key_pressed();

}  // namespace ui
