#include "ui/selectable_text.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/colours.hpp"
#include "ui/frame_context.hpp"
#include "ui/frame_fonts.hpp"
#include "ui/layout_direction.hpp"
#include "ui/repaint.hpp"
#include "ui/shaped_drawing.hpp"
#include "ui/widget_record.hpp"
#include "ui/widget_text.hpp"
#include "ui/widgets.hpp"

namespace ui {
namespace {

// The theme's selection look.
constexpr ImU32 SELECTION_FILL = rgb(144, 209, 255);
constexpr ImU32 SELECTION_TEXT = rgb(0, 83, 125);

LabelSelection& the_selection() {
    return frame_context().selection;
}

bool holds_selection(ImGuiID id) {
    LabelSelection& held = the_selection();
    return held.owner != 0 && held.owner == id;
}

// Draws the text line by line at `origin`; the part of each line inside
// `selected` over the selection's fill and in its text colour.
void draw_lines(std::string_view text, const TextLayout& layout, ImVec2 origin, ImU32 colour,
                ByteRange selected, const std::vector<float>& line_offsets) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const ImVec4 clip = dl->_ClipRectStack.back();
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const LaidOutLine& line = layout.lines[i];
        const ImVec2 at{origin.x + (i < line_offsets.size() ? line_offsets[i] : 0.f),
                        origin.y + line.top};
        const char* begin = text.data() + line.begin();
        const char* end = text.data() + line.end();
        const std::size_t from = std::max(selected.begin, line.begin());
        const std::size_t to = std::min(selected.end, line.end());
        if (from >= to) {
            dl->AddText(font, size, at, colour, begin, end);
            continue;
        }
        // The whole line three times, each cut to its part: the glyphs stay
        // exactly where an uncut line puts them.
        const float x0 = origin.x + line.edge_of(from), x1 = origin.x + line.edge_of(to);
        dl->AddRectFilled({x0, at.y}, {x1, origin.y + line.bottom}, SELECTION_FILL);
        const ImVec4 before{clip.x, clip.y, std::min(x0, clip.z), clip.w};
        const ImVec4 inside{std::max(x0, clip.x), clip.y, std::min(x1, clip.z), clip.w};
        const ImVec4 after{std::max(x1, clip.x), clip.y, clip.z, clip.w};
        if (before.z > before.x) dl->AddText(font, size, at, colour, begin, end, 0.f, &before);
        dl->AddText(font, size, at, SELECTION_TEXT, begin, end, 0.f, &inside);
        if (after.z > after.x) dl->AddText(font, size, at, colour, begin, end, 0.f, &after);
    }
}

// The pointer and the keys for a selectable label whose item `id` covers
// `box` and whose text starts at `origin`; returns the selected bytes (empty when it holds none).
ByteRange follow_pointer(ImGuiID id, std::string_view text, const TextLayout& layout,
                         const ImRect& box, ImVec2 origin, bool& pointer_over) {
    LabelSelection& held = the_selection();
    const ImGuiIO& io = ImGui::GetIO();
    const int frame = ImGui::GetFrameCount();
    bool mine = holds_selection(id);
    // A label that was not drawn in the last frame has left the page.
    if (mine && held.last_frame < frame - 1) {
        clear_text_selection();
        mine = false;
    }
    pointer_over = ImGui::IsMouseHoveringRect(box.Min, box.Max) && ImGui::IsWindowHovered();
    const bool hoverable = ImGui::ItemHoverable(box, id);
    if (hoverable || (mine && held.dragging)) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

    const auto point = [&] { return ImVec2{io.MousePos.x - origin.x, io.MousePos.y - origin.y}; };
    if (hoverable && io.MouseClicked[0]) {
        const ImVec2 p = point();
        const bool double_click = mine && io.MouseDoubleClicked[0];
        const bool extend = mine && io.KeyShift;
        if (!mine) {
            held = LabelSelection{};
            held.owner = id;
        }
        held.selection.press(text, boundary_at(layout, p.x, p.y), character_at(layout, p.x, p.y),
                             extend, double_click);
        held.dragging = true;
        ImGui::SetActiveID(id, ImGui::GetCurrentWindow());
        mine = true;
    } else if (mine && held.dragging) {
        // The pointer's place counts up to the release, which may arrive in
        // the same frame as the last move.
        const ImVec2 p = point();
        held.selection.drag_to(text, boundary_at(layout, p.x, p.y), character_at(layout, p.x, p.y));
        if (io.MouseDown[0]) {
            ImGui::KeepAliveID(id);
            request_repaint();  // the pointer may move on: keep frames coming while held
        } else {
            held.dragging = false;
            if (ImGui::GetActiveID() == id) ImGui::ClearActiveID();
        }
    } else if (mine && (io.MouseClicked[0] && !pointer_over)) {
        clear_text_selection();  // a click elsewhere
        mine = false;
    }
    if (mine && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        clear_text_selection();
        mine = false;
    }
    if (!mine) return {};
    held.last_frame = frame;

    const ByteRange range = held.selection.range();
    // Ctrl+C, or Ctrl+Insert, copies the selected characters, unless another
    // widget (a text field being edited) has the keys.
    const ImGuiID active = ImGui::GetActiveID();
    const bool copy =
        io.KeyCtrl && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Insert), false));
    if (copy && !range.empty() && (active == 0 || active == id))
        ImGui::SetClipboardText(std::string(held.selection.selected(text)).c_str());
    return range;
}

// Whether a label stands at the right of its line.
bool aligned_right(std::string_view text, const LabelStyle& style) {
    const TextDirection own = paragraph_direction(text);
    if (style.own_direction)
        return own == TextDirection::RightToLeft ||
               (own == TextDirection::Neutral && right_to_left());
    return right_to_left() || own == TextDirection::RightToLeft;
}

// The layout with every line moved to the right edge of a box `width` wide;
// `offsets` gets each line's move.
TextLayout lines_at_right(const TextLayout& layout, float width, std::vector<float>& offsets) {
    TextLayout moved = layout;
    for (LaidOutLine& line : moved.lines) {
        const float dx = std::floor(width - line.width());
        offsets.push_back(dx);
        for (VisualCluster& c : line.clusters) {
            c.x0 += dx;
            c.x1 += dx;
        }
        for (PlacedGlyph& g : line.glyphs) g.x += dx;
    }
    return moved;
}

}  // namespace

float FontMeasure::advance(char32_t code_point) const {
    // The toolkit's characters stop at its own limit; beyond it, U+FFFD.
    if (code_point > IM_UNICODE_CODEPOINT_MAX) code_point = IM_UNICODE_CODEPOINT_INVALID;
    const auto index = static_cast<int>(code_point);
    const float unscaled =
        index < font_->IndexAdvanceX.Size ? font_->IndexAdvanceX[index] : font_->FallbackAdvanceX;
    return unscaled * (size_ / font_->FontSize);
}

std::size_t FontMeasure::wrap_end(std::string_view text, std::size_t begin, std::size_t end,
                                  float width) const {
    const char* start = text.data() + begin;
    const char* stop =
        font_->CalcWordWrapPositionA(size_ / font_->FontSize, start, text.data() + end, width);
    return begin + static_cast<std::size_t>(stop - start);
}

void clear_text_selection() {
    LabelSelection& held = the_selection();
    if (held.dragging && ImGui::GetCurrentContext() != nullptr &&
        ImGui::GetActiveID() == held.owner)
        ImGui::ClearActiveID();
    held = LabelSelection{};
}

ImVec2 label_size(std::string_view text, float size, float wrap_width) {
    if (text_drawing(text) == TextDrawing::Shaped) {
        const TextLayout& layout = shaped_layout(text, size, wrap_width);
        return {std::floor(layout.width() + 0.99999f), layout.height()};
    }
    ImFont* f = font(size);
    return f->CalcTextSizeA(size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

void label(std::string_view text, const LabelStyle& style) {
    // Text that needs no shaping is drawn by the toolkit's font, as it always
    // was; the rest is shaped once and drawn from its own glyphs. While the
    // shaping libraries open, such text takes its place unseen.
    const TextDrawing drawing = text_drawing(text);
    const bool shaped = drawing == TextDrawing::Shaped;
    if (drawing == TextDrawing::Toolkit) note_text(text, style.size);
    const float wrap_width = style.centred ? std::max(ImGui::GetContentRegionAvail().x, 1.f)
                                           : available_width_at_start();
    FontScope font_scope(style.size);
    TextLayout unshaped;
    if (!shaped)
        unshaped = lay_out_text(text, wrap_width, ImGui::GetFontSize(),
                                FontMeasure(ImGui::GetFont(), ImGui::GetFontSize()));
    const TextLayout& natural = shaped ? shaped_layout(text, style.size, wrap_width) : unshaped;
    // Whole points, as the toolkit sizes text items.
    const ImVec2 size{std::floor(natural.width() + 0.99999f), natural.height()};
    // The lines of a block stand at its start edge, also in a centred block.
    const bool right_lines = aligned_right(text, style);
    const bool right = !style.centred && right_lines;
    std::vector<float> line_offsets;
    TextLayout moved;
    if (right_lines && natural.lines.size() > 1)
        moved = lines_at_right(natural, size.x, line_offsets);
    const TextLayout& layout = line_offsets.empty() ? natural : moved;
    if (style.centred) {
        centre_next_item(size.x);
    } else if (right_to_left()) {
        // A left-to-right text of its own direction stays at the left edge,
        // unless a row places it.
        if (right || frame_context().direction.pending) place_at_start(size.x);
    } else if (right) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                             std::max(0.f, ImGui::GetContentRegionAvail().x - size.x));
    }
    // On a row aligned to framed widgets the text sits lower, as the toolkit's own text does.
    const ImVec2 cursor{
        ImGui::GetCursorScreenPos().x,
        ImGui::GetCursorScreenPos().y + ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset};
    // The toolkit draws text from whole points; the selection follows it.
    const ImVec2 origin{std::floor(cursor.x), std::floor(cursor.y)};
    const ImRect box(cursor, {cursor.x + size.x, cursor.y + size.y});
    // An empty text has nothing to select (and no id of its own).
    const bool selectable = style.selectable && !text.empty();
    const ImGuiID id = selectable ? ImGui::GetID(text.data(), text.data() + text.size()) : 0;
    ImGui::ItemSize(size, 0.f);
    const bool visible = ImGui::ItemAdd(box, id);

    bool pointer_over = false;
    const ByteRange selected =
        selectable ? follow_pointer(id, text, layout, box, origin, pointer_over) : ByteRange{};
    const ImU32 colour = style.colour.value_or(NORMAL_TEXT);
    if (visible && shaped)
        draw_shaped_lines(layout, origin, {colour, SELECTION_TEXT, SELECTION_FILL}, selected);
    else if (visible && drawing == TextDrawing::Toolkit)
        draw_lines(text, layout, origin, colour, selected, line_offsets);

    WidgetInfo info;
    info.role = Role::Label;
    info.label = std::string(text);
    const ImVec2 viewport = ImGui::GetMainViewport()->Pos;
    info.min = {box.Min.x - viewport.x, box.Min.y - viewport.y};
    info.max = {box.Max.x - viewport.x, box.Max.y - viewport.y};
    info.text_colour = colour;
    info.font_size = style.size;
    info.selectable = style.selectable;
    info.checked = !selected.empty();
    info.hovered = pointer_over && selectable;
    info.id = id;
    record_widget(std::move(info));
}

}  // namespace ui
