#include "ui/focus.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui {
namespace {
std::vector<ImGuiID> g_order_current;
std::vector<ImGuiID> g_order_last;
ImGuiID g_focused = 0;
bool g_ring_visible = false;          // the focus moved by keyboard, so show where it is
bool g_taken_this_frame = false;      // a widget took the focus in this frame
std::vector<int> g_repeated_presses;  // keys whose press this frame is a held key's repeat

bool key_pressed(int index) {
    return ImGui::IsKeyPressed(index, true);
}
}  // namespace

void install_focus_keys() {
    ImGui::GetIO().KeyMap[ImGuiKey_Tab] = PARKED_KEY_INDEX;
}

void begin_focus_frame() {
    g_order_last.swap(g_order_current);
    g_order_current.clear();
    g_taken_this_frame = false;
    if (!key_pressed(TAB_KEY_INDEX) || g_order_last.empty()) return;
    const bool backwards = ImGui::GetIO().KeyShift;
    const auto it = std::find(g_order_last.begin(), g_order_last.end(), g_focused);
    std::ptrdiff_t index;
    const auto n = static_cast<std::ptrdiff_t>(g_order_last.size());
    if (it == g_order_last.end()) {
        index = backwards ? n - 1 : 0;
    } else {
        index = (it - g_order_last.begin() + (backwards ? n - 1 : 1)) % n;
    }
    g_focused = g_order_last[static_cast<std::size_t>(index)];
    g_ring_visible = true;
    // Leaving a text field: end its editing so the keys go to the new focus.
    if (ImGui::GetActiveID() != 0 && ImGui::GetActiveID() != g_focused) ImGui::ClearActiveID();
}

bool register_focusable(ImGuiID id) {
    g_order_current.push_back(id);
    return g_focused == id;
}

void end_focus_frame() {
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !g_taken_this_frame) {
        g_focused = 0;
        g_ring_visible = false;
    }
}

void set_focus(ImGuiID id) {
    if (id != g_focused) g_ring_visible = false;  // moved by the pointer
    g_focused = id;
    g_taken_this_frame = true;
}

void focus_by_pointer(ImGuiID id) {
    g_focused = id;
    g_ring_visible = false;
    g_taken_this_frame = true;
}

void release_focus(ImGuiID id) {
    if (g_focused != id) return;
    g_focused = 0;
    g_ring_visible = false;
}

void hide_focus_ring() {
    g_ring_visible = false;
}

bool focus_ring_visible() {
    return g_ring_visible;
}

void reset_focus() {
    g_focused = 0;
    g_ring_visible = false;
    g_taken_this_frame = false;
    g_order_current.clear();
    g_order_last.clear();
    g_repeated_presses.clear();
}
ImGuiID focused_id() {
    return g_focused;
}

void set_repeated_key_presses(std::vector<int> keys) {
    g_repeated_presses = std::move(keys);
}

bool activation_key_pressed() {
    if (!g_ring_visible) return false;
    // A held key reaches the toolkit as a new press at every repeat; only the
    // first press of the key activates.
    const auto pressed_once = [](int index) {
        return ImGui::IsKeyPressed(index, false) &&
               std::find(g_repeated_presses.begin(), g_repeated_presses.end(), index) ==
                   g_repeated_presses.end();
    };
    return pressed_once(RETURN_KEY_INDEX) || pressed_once(KEYPAD_ENTER_KEY_INDEX) ||
           pressed_once(SPACE_KEY_INDEX);
}

}  // namespace ui
