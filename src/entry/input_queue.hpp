#pragma once
// The toolkit reads the keyboard and the mouse buttons as states, once per
// frame: a key pressed and released between two frames (a quick tap, a paste
// from a remote desktop, a loaded machine) would never be seen pressed, and
// three taps would count as one. The queue keeps the input in arrival order
// and hands the toolkit, each frame, the longest run of it that the toolkit
// can still tell apart: at most one change per key and per mouse button, and
// characters and key presses in an order the text fields apply correctly.
// The rest waits for the next frame.
#include <imgui.h>

#include <array>
#include <cfloat>
#include <deque>
#include <string>
#include <vector>

namespace entry {

struct KeyModifiers {
    bool ctrl = false, shift = false, alt = false, super = false;
    friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

struct InputEvent {
    enum class Kind { Key, Text, MouseButton, MouseMove, MouseLeft, Wheel };
    Kind kind = Kind::Key;
    int code = 0;         // Key: key index; MouseButton: 0 primary, 1 secondary, 2 middle
    bool down = false;    // Key, MouseButton: pressed (true) or released
    KeyModifiers mods;    // Key: the modifiers held as the key changed
    bool repeat = false;  // Key press: the desktop repeating a held key
    ImVec2 position{};    // MouseMove, MouseButton: where, in window points
    ImVec2 wheel{};       // Wheel: horizontal and vertical steps
    std::string text;     // Text: the characters typed, UTF-8

    static InputEvent key(int index, bool down, KeyModifiers mods = {}, bool repeat = false);
    static InputEvent characters(std::string utf8);
    static InputEvent mouse_button(int button, bool down, ImVec2 position);
    static InputEvent mouse_move(ImVec2 position);
};

class InputQueue {
  public:
    static constexpr int MOUSE_BUTTONS = 3;

    void push(InputEvent event);
    // True while input waits for a later frame.
    bool pending() const { return !events_.empty(); }

    // Applies this frame's share of the waiting input to `io`: keys, modifiers
    // and characters; and the mouse buttons and position as the input left
    // them (the pointer position only once an event has told it).
    void feed_frame(ImGuiIO& io);
    // The keys whose press the last feed_frame handed on was a held key's
    // repeat (the toolkit sees it as a new press).
    const std::vector<int>& repeated_presses() const { return repeated_presses_; }

  private:
    std::deque<InputEvent> events_;
    std::array<bool, MOUSE_BUTTONS> buttons_down_{};
    ImVec2 pointer_{-FLT_MAX, -FLT_MAX};
    bool pointer_known_ = false;
    std::vector<int> repeated_presses_;
};

}  // namespace entry
