#include "ui/focus.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/access_note.hpp"
#include "ui/frame_context.hpp"

namespace ui {
namespace {
FocusState& state() {
    return frame_context().focus;
}

bool key_pressed(int index) {
    return ImGui::IsKeyPressed(index, true);
}
}  // namespace

void install_focus_keys() {
    ImGui::GetIO().KeyMap[ImGuiKey_Tab] = PARKED_KEY_INDEX;
}

void begin_focus_frame() {
    FocusState& f = state();
    f.order_last.swap(f.order_current);
    f.order_current.clear();
    f.taken_this_frame = false;
    // A screen reader's focus move reaches any control of last frame's order.
    if (const auto action = take_reader_action(ReaderAction::Kind::Focus);
        action &&
        std::find(f.order_last.begin(), f.order_last.end(), action->id) != f.order_last.end()) {
        focus_by_reader(action->id);
        f.taken_this_frame = false;
        return;
    }
    if (!key_pressed(TAB_KEY_INDEX) || f.order_last.empty()) return;
    const bool backwards = ImGui::GetIO().KeyShift;
    const auto it = std::find(f.order_last.begin(), f.order_last.end(), f.focused);
    std::ptrdiff_t index;
    const auto n = static_cast<std::ptrdiff_t>(f.order_last.size());
    if (it == f.order_last.end()) {
        index = backwards ? n - 1 : 0;
    } else {
        index = (it - f.order_last.begin() + (backwards ? n - 1 : 1)) % n;
    }
    f.focused = f.order_last[static_cast<std::size_t>(index)];
    f.ring_visible = true;
    // Leaving a text field: end its editing so the keys go to the new focus.
    if (ImGui::GetActiveID() != 0 && ImGui::GetActiveID() != f.focused) ImGui::ClearActiveID();
}

bool register_focusable(ImGuiID id) {
    FocusState& f = state();
    f.order_current.push_back(id);
    return f.focused == id;
}

void end_focus_frame() {
    FocusState& f = state();
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !f.taken_this_frame) {
        f.focused = 0;
        f.ring_visible = false;
    }
}

void set_focus(ImGuiID id) {
    FocusState& f = state();
    if (id != f.focused) f.ring_visible = false;  // moved by the pointer
    f.focused = id;
    f.taken_this_frame = true;
}

void focus_by_pointer(ImGuiID id) {
    FocusState& f = state();
    f.focused = id;
    f.ring_visible = false;
    f.taken_this_frame = true;
}

void focus_by_reader(ImGuiID id) {
    FocusState& f = state();
    f.focused = id;
    f.ring_visible = true;
    f.taken_this_frame = true;
    // Leaving a text field: end its editing so the keys go to the new focus.
    if (ImGui::GetActiveID() != 0 && ImGui::GetActiveID() != id) ImGui::ClearActiveID();
}

void release_focus(ImGuiID id) {
    FocusState& f = state();
    if (f.focused != id) return;
    f.focused = 0;
    f.ring_visible = false;
}

void hide_focus_ring() {
    state().ring_visible = false;
}

bool focus_ring_visible() {
    return state().ring_visible;
}

void reset_focus() {
    FocusState& f = state();
    f.focused = 0;
    f.ring_visible = false;
    f.taken_this_frame = false;
    f.order_current.clear();
    f.order_last.clear();
    f.repeated_presses.clear();
}

ImGuiID focused_id() {
    return state().focused;
}

void set_repeated_key_presses(std::vector<int> keys) {
    state().repeated_presses = std::move(keys);
}

bool activation_key_pressed() {
    FocusState& f = state();
    if (!f.ring_visible) return false;
    // A held key reaches the toolkit as a new press at every repeat; only the
    // first press of the key activates.
    const auto pressed_once = [&f](int index) {
        return ImGui::IsKeyPressed(index, false) &&
               std::find(f.repeated_presses.begin(), f.repeated_presses.end(), index) ==
                   f.repeated_presses.end();
    };
    return pressed_once(RETURN_KEY_INDEX) || pressed_once(KEYPAD_ENTER_KEY_INDEX) ||
           pressed_once(SPACE_KEY_INDEX);
}

}  // namespace ui
