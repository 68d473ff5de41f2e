#include "ui/focus.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace ui {
namespace {
std::vector<ImGuiID> g_order_current;
std::vector<ImGuiID> g_order_last;
ImGuiID g_focused = 0;
bool g_ring_visible = false;      // the focus moved by keyboard, so show where it is
bool g_taken_this_frame = false;  // a widget took the focus in this frame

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
}
ImGuiID focused_id() {
    return g_focused;
}

bool activation_key_pressed() {
    if (!g_ring_visible) return false;
    const auto pressed_once = [](int index) { return ImGui::IsKeyPressed(index, false); };
    return pressed_once(RETURN_KEY_INDEX) || pressed_once(KEYPAD_ENTER_KEY_INDEX) ||
           pressed_once(SPACE_KEY_INDEX);
}

}  // namespace ui
