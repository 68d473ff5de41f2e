#include "ui/widgets.hpp"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/access_note.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/frame_context.hpp"
#include "ui/frame_fonts.hpp"
#include "ui/layout_direction.hpp"
#include "ui/repaint.hpp"
#include "ui/widget_record.hpp"
#include "ui/widget_text.hpp"

namespace ui {
namespace {

ImVec2 rect_min() {
    return ImGui::GetItemRectMin();
}
ImVec2 rect_max() {
    return ImGui::GetItemRectMax();
}

ImVec2 to_local(ImVec2 screen) {
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    return {screen.x - origin.x, screen.y - origin.y};
}

// The record of the item just drawn: its role, label and rectangle.
WidgetInfo last_item(Role role, std::string label) {
    WidgetInfo info;
    info.role = role;
    info.label = std::move(label);
    info.min = to_local(rect_min());
    info.max = to_local(rect_max());
    return info;
}

// The selection look of a toggle that is on (selected text has the same).
constexpr ImU32 SELECTION_FILL = rgb(144, 209, 255);
constexpr ImU32 SELECTION_STROKE = rgb(0, 83, 125);

void draw_focus_ring(ImVec2 min, ImVec2 max, float radius) {
    if (!focus_ring_visible()) return;
    ImGui::GetWindowDrawList()->AddRect({min.x - 2, min.y - 2}, {max.x + 2, max.y + 2},
                                        rgb(0, 83, 125), radius + 2, 0, 2.f);
}

}  // namespace

ImVec2 button_size(std::string_view text, const ButtonStyle& style) {
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 t = line_size(text, style.text_size);
    return {std::max(style.min_size.x, t.x + 2 * padding.x),
            std::max(style.min_size.y, t.y + 2 * padding.y)};
}

bool button(std::string_view text, const ButtonStyle& style, bool enabled) {
    const ImVec2 size = button_size(text, style);
    if (style.centred)
        centre_next_item(size.x);
    else
        place_at_start(size.x);
    const std::string id_text(text);
    const ImGuiID id = ImGui::GetID(id_text.c_str());

    ImGui::BeginDisabled(!enabled);
    bool activated = ImGui::InvisibleButton(id_text.c_str(), size);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    const ImVec2 min = rect_min(), max = rect_max();

    // A disabled button takes no part in the Tab order.
    const bool focused = enabled && register_focusable(id);
    // Focus moves on the press: a focused text field drawn later in the frame
    // would otherwise take the press back before the release.
    if (enabled && (activated || held)) focus_by_pointer(id);
    if (enabled && focused && activation_key_pressed()) activated = true;
    // A screen reader's click acts as the pointer's: the focus moves, the
    // button activates once. A disabled button takes it and does nothing.
    if (const auto action = take_reader_action(id);
        action && action->kind == ReaderAction::Kind::Click && enabled) {
        focus_by_pointer(id);
        activated = true;
    }

    // Hovered and pressed buttons are drawn one point larger on every side.
    const ImGuiStyle& s = ImGui::GetStyle();
    const ImGuiCol state_col =
        held ? ImGuiCol_ButtonActive : (hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
    const float grow = (enabled && (hovered || held)) ? 1.f : 0.f;
    const ImVec2 a{min.x - grow, min.y - grow}, b{max.x + grow, max.y + grow};
    const float radius = style.corner_radius.value_or(s.FrameRounding);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float alpha = enabled ? 1.f : s.DisabledAlpha;
    auto faded = [&](ImU32 c) {
        ImVec4 v = to_vec4(c);
        v.w *= alpha;
        return ImGui::ColorConvertFloat4ToU32(v);
    };
    dl->AddRectFilled(a, b, faded(style.fill.value_or(ImGui::GetColorU32(state_col))), radius);
    std::optional<ImU32> outline = style.outline;
    if (!outline && enabled && (hovered || held))
        outline = held ? BLACK : gray(105);  // the theme's outline of a hovered or pressed button
    if (outline) dl->AddRect(a, b, faded(*outline), radius, 0, style.outline_width);
    if (focused && enabled && !ImGui::GetIO().MouseDown[0]) draw_focus_ring(a, b, radius);

    // The theme's button text: gray 60 at rest, black while hovered or pressed.
    const ImU32 text_colour =
        style.text_colour.value_or(enabled && (hovered || held) ? BLACK : gray(60));
    const ImVec2 t = line_size(text, style.text_size);
    draw_line(dl, text, style.text_size,
              {std::floor((min.x + max.x - t.x) * 0.5f), std::floor((min.y + max.y - t.y) * 0.5f)},
              faded(text_colour));
    ImGui::EndDisabled();

    WidgetInfo info = last_item(Role::Button, id_text);
    info.enabled = enabled;
    info.hovered = enabled && hovered;
    info.pressed = enabled && held;
    info.text_colour = text_colour;
    info.font_size = style.text_size;
    info.id = id;
    record_widget(std::move(info));
    return enabled && activated;
}

void text_field(std::string_view id, std::string& text, const TextFieldStyle& style) {
    const std::string label = "##" + std::string(id);
    const ImGuiID widget_id = ImGui::GetID(label.c_str());
    // Escape ends the editing and keeps the text: the toolkit's own Escape
    // would put back what the field held when the editing began. Ended here,
    // before the toolkit's field runs, the field never sees the key.
    if (ImGui::GetActiveID() == widget_id &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        ImGui::ClearActiveID();
        release_focus(widget_id);
    }
    // A screen reader's text replaces the field's, as if the player had
    // selected everything and typed it. The toolkit's own copy of the text
    // while editing would put the old text back: the editing ends, and
    // begins again below from the new text while the field keeps the focus.
    if (auto action = take_reader_action(widget_id)) {
        if (action->kind == ReaderAction::Kind::SetText) {
            if (ImGui::GetActiveID() == widget_id) ImGui::ClearActiveID();
            text = std::move(action->text);
            frame_context().reader_replaced_text = widget_id;
        } else {
            focus_by_reader(widget_id);  // a click on a field: typing goes there
        }
    }
    const bool focused = register_focusable(widget_id);
    if (focused && ImGui::GetActiveID() != widget_id) ImGui::SetKeyboardFocusHere();

    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {4.f, 2.f});
    const float width = std::min(style.width, available_width_at_start());
    place_at_start(width);
    ImGui::SetNextItemWidth(width);
    ImGuiInputTextFlags flags = style.masked ? ImGuiInputTextFlags_Password : 0;
    // A hint that needs shaping is drawn here, where the toolkit would draw
    // its own: inside the padding, in the disabled text colour, while the
    // field is empty. A hint follows the window's direction, and its own: at
    // the right of the field in a right-to-left window or language.
    const bool hint_at_right =
        right_to_left() || paragraph_direction(style.hint) == TextDirection::RightToLeft;
    const bool own_hint = hint_at_right || text_drawing(style.hint) != TextDrawing::Toolkit;
    ImGui::InputTextWithHint(label.c_str(), own_hint ? "" : style.hint.c_str(), &text, flags);
    if (own_hint && text.empty()) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushClipRect(rect_min(), rect_max(), true);
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const float hint_x =
            hint_at_right ? rect_max().x - padding.x - line_size(style.hint, ImGui::GetFontSize()).x
                          : rect_min().x + padding.x;
        draw_line(dl, style.hint, ImGui::GetFontSize(), {hint_x, rect_min().y + padding.y},
                  ImGui::GetColorU32(ImGuiCol_TextDisabled));
        dl->PopClipRect();
    }
    ImGui::PopStyleVar();
    // Typed or pasted characters the font lacks are added before the next
    // frame (a masked field draws none of them).
    if (!style.masked) note_text(text, ImGui::GetFontSize());
    bool editing = ImGui::IsItemActive();
    if (frame_context().reader_replaced_text == widget_id && (editing || !focused)) {
        if (ImGuiInputTextState* state = ImGui::GetInputTextState(widget_id); state && editing)
            state->Stb.cursor = state->Stb.select_start = state->Stb.select_end = state->CurLenW;
        frame_context().reader_replaced_text = 0;
    }
    // A field edits only while it holds the focus, or from the click that
    // gives it the focus. The toolkit carries out the editing that the focus
    // asked for over the next frame or two, also after Tab has moved the
    // focus on meanwhile; that editing is ended so the focus stays where the
    // keys put it.
    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                         ImGui::IsMouseHoveringRect(rect_min(), rect_max());
    if (editing && !focused && !clicked) {
        ImGui::ClearActiveID();
        editing = false;
    }
    if (editing) set_focus(widget_id);

    // The white field has no outline at rest, the theme's hovered outline
    // under the pointer, and the selection's outline while typing goes there.
    const bool hovered = ImGui::IsItemHovered();
    const bool keyboard_focus = editing || focused;
    if (keyboard_focus || hovered)
        ImGui::GetWindowDrawList()->AddRect(rect_min(), rect_max(),
                                            keyboard_focus ? SELECTION_STROKE : gray(105),
                                            ImGui::GetStyle().FrameRounding, 0, 1.f);

    WidgetInfo info = last_item(Role::TextField, style.hint);
    // What is typed here (names, passwords: ASCII) reads left to right in
    // every window; a right-to-left window says so.
    info.access.left_to_right_content = right_to_left();
    info.hovered = hovered;
    info.focused = keyboard_focus;
    info.masked = style.masked;
    info.font_size = ImGui::GetFontSize();
    info.id = widget_id;
    info.text = text;
    record_widget(std::move(info));
}

bool text_toggle(std::string_view text, bool& on) {
    const std::string id_text(text);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 t = line_size(text, BODY_TEXT_SIZE);
    const ImGuiID id = ImGui::GetID("##toggle");
    const bool focused = register_focusable(id);
    place_at_start(t.x + 2 * padding.x);
    ImGui::PushID("##toggle");
    bool activated = ImGui::InvisibleButton("toggle", {t.x + 2 * padding.x, t.y + 2 * padding.y});
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImGui::PopID();
    if (activated || held) focus_by_pointer(id);  // on the press, as for buttons
    if (focused && activation_key_pressed()) activated = true;
    if (const auto action = take_reader_action(id);
        action &&
        (action->kind == ReaderAction::Kind::Click || action->kind == ReaderAction::Kind::Toggle)) {
        focus_by_pointer(id);
        activated = true;
    }
    if (activated) on = !on;

    // No frame at rest; the hovered and pressed looks of the theme; the
    // selection's look while on.
    const ImGuiStyle& s = ImGui::GetStyle();
    const float grow = (hovered || held) ? 1.f : 0.f;
    const ImVec2 a{rect_min().x - grow, rect_min().y - grow};
    const ImVec2 b{rect_max().x + grow, rect_max().y + grow};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImU32 text_colour = gray(60);
    if (on) {
        dl->AddRectFilled(a, b, SELECTION_FILL, s.FrameRounding);
        dl->AddRect(a, b, SELECTION_STROKE, s.FrameRounding, 0, 1.f);
        text_colour = SELECTION_STROKE;
    } else if (held || hovered) {
        dl->AddRectFilled(a, b,
                          ImGui::GetColorU32(held ? ImGuiCol_ButtonActive : ImGuiCol_ButtonHovered),
                          s.FrameRounding);
        dl->AddRect(a, b, held ? BLACK : gray(105), s.FrameRounding, 0, 1.f);
        text_colour = BLACK;
    }
    draw_line(dl, text, BODY_TEXT_SIZE,
              {std::floor(rect_min().x + padding.x), std::floor(rect_min().y + padding.y)},
              text_colour);
    if (focused) draw_focus_ring(a, b, s.FrameRounding);

    WidgetInfo info = last_item(Role::Toggle, id_text);
    info.checked = on;
    info.hovered = hovered;
    info.pressed = held;
    info.text_colour = text_colour;
    info.id = id;
    record_widget(std::move(info));
    return activated;
}

void spinner(float size) {
    place_at_start(size);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    const float radius = size * 0.5f - 1.5f;
    const ImVec2 centre{pos.x + size * 0.5f, pos.y + size * 0.5f};
    const float t = static_cast<float>(ImGui::GetTime());
    const float start = t * 6.f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(centre, radius, start, start + 4.2f, 24);
    dl->PathStroke(gray(60), 0, 2.f);
    request_repaint();

    WidgetInfo info = last_item(Role::Spinner, {});
    record_widget(std::move(info));
}

void image(ImTextureID texture, ImVec2 size, std::string_view name) {
    // On whole pixels: a picture placed between two would be blurred over both.
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    if (scale.x > 0.f && scale.y > 0.f)
        ImGui::SetCursorScreenPos(
            {std::round(pos.x * scale.x) / scale.x, std::round(pos.y * scale.y) / scale.y});
    ImGui::Image(texture, size);
    WidgetInfo info = last_item(Role::Image, std::string(name));
    info.texture = texture;
    record_widget(std::move(info));
}

void vertical_space(float points) {
    // The layout already leaves one item spacing before the next item; the
    // space itself takes the rest, so the gap between two items is exactly
    // the spacing plus `points` (and `points` at the start or end of a column).
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    ImGui::Dummy({0.f, std::max(points - spacing, 0.f)});
    if (points < spacing) ImGui::SetCursorPosY(ImGui::GetCursorPosY() - (spacing - points));
}

void horizontal_space(float points) {
    ImGui::Dummy({points, 0.f});
    ImGui::SameLine();
}

void centre_next_item(float width) {
    const float avail = ImGui::GetContentRegionAvail().x;
    if (avail > width)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::floor((avail - width) * 0.5f));
}

}  // namespace ui
