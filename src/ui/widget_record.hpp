#pragma once
// The record of the widgets drawn in the current frame: role, label, place on
// screen and state. Tests find widgets by label through it.
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/access_note.hpp"

namespace ui {

enum class Role { Label, Button, TextField, Toggle, Image, Spinner, Frame };

struct WidgetInfo {
    Role role = Role::Label;
    std::string label;    // text shown (labels, buttons, toggles) or hint (fields)
    ImVec2 min{}, max{};  // rectangle in window points
    bool enabled = true;
    ImU32 text_colour = 0;
    float font_size = 0.f;
    bool selectable = false;  // labels: the player can select and copy the text
    bool masked = false;      // fields: characters drawn as mask symbols
    bool checked = false;     // toggles: highlighted (on); labels: selected
    bool hovered = false;     // under the pointer (labels, buttons, toggles, fields)
    bool pressed = false;     // held down by the pointer (buttons, toggles)
    bool focused = false;     // fields: has the keyboard focus (typing goes there)
    ImGuiID id = 0;
    ImTextureID texture = nullptr;
    std::string text;   // fields: the bound text
    AccessNote access;  // what a screen reader is told besides (src/ui/access_note.hpp)

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

// Starts a new record; the previous one stays readable through last_frame_widgets().
void begin_widget_record();
void record_widget(WidgetInfo info);
const std::vector<WidgetInfo>& current_frame_widgets();
const std::vector<WidgetInfo>& last_frame_widgets();

}  // namespace ui
