/*
 * Places items for the window's direction and finds the direction of a text. Right to left,
 * same_line notes where the previous item begins and marks the row pending; the next
 * place_at_start uses that note once and clears it, while available_width_at_start only reads it.
 * The order per item is therefore same_line, width query, place_at_start, then drawing.
 */
#include "ui/layout_direction.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "ui/frame_context.hpp"

namespace ui {
namespace {

DirectionState& state() {
    return frame_context().direction;
}

// One code point of UTF-8 at `i`, advancing `i`; malformed bytes are skipped
// one at a time and read as nothing.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int length = b < 0x80           ? 1
                 : (b >> 5) == 0x6  ? 2
                 : (b >> 4) == 0xE  ? 3
                 : (b >> 3) == 0x1E ? 4
                                    : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return 0;
    }
    // The mask strips the length bits from the lead byte. For 0xD7 0x90 the length is 2, the mask
    // 0x1F leaves 0x17, and adding the low six bits of 0x90 gives U+05D0.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    i += static_cast<std::size_t>(length);
    return c;
}

bool is_right_to_left_letter(char32_t c) {
    // Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic and their
    // supplements and presentation forms; the historic right-to-left blocks.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B || c == 0x202E ||
           c == 0x2067;
}

// Letters of the left-to-right scripts (Latin, Greek, Cyrillic, the Indic
// and South-East Asian scripts, CJK, Hangul) and the left-to-right marks.
bool is_left_to_right_letter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c == 0x200E || c == 0x202A || c == 0x202D || c == 0x2066) return true;
    // Below U+00C0 only the two ordinal signs and the micro sign count; the next line leaves out
    // the multiplication and division signs, which sit among the letters.
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c <= 0x02B8) return c != 0xD7 && c != 0xF7;
    if (c >= 0x0370 && c <= 0x058F) return c != 0x037E && c != 0x0387;
    if (c >= 0x0900 && c <= 0x1FFF) return true;
    if (c >= 0x3040 && c <= 0x9FFF) return true;
    if (c >= 0xA000 && c <= 0xD7FF) return true;
    if (c >= 0xF900 && c <= 0xFAFF) return true;
    return c >= 0x20000 && c <= 0x3FFFF;
}

}  // namespace

void set_layout_direction(LayoutDirection direction) {
    set_layout_direction(frame_context(), direction);
}

void set_layout_direction(FrameContext& context, LayoutDirection direction) {
    // Resets the whole state, so a row left pending does not carry over into the new direction.
    context.direction = DirectionState{};
    context.direction.right_to_left = direction == LayoutDirection::RightToLeft;
}

LayoutDirection layout_direction() {
    return right_to_left() ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight;
}

bool right_to_left() {
    const FrameContext* context = current_frame_context();
    return context != nullptr && context->direction.right_to_left;
}

void same_line(float gap) {
    if (!right_to_left()) {
        ImGui::SameLine(0.f, gap);
        return;
    }
    DirectionState& s = state();
    // The cursor stands at the start of the next line: the region's left edge.
    s.line_left = ImGui::GetCursorScreenPos().x;
    // With the previous item's left edge at 300 and a gap of 8, before_x is 292; an item 80 wide
    // is then placed at 212 and ends at 292.
    s.before_x = ImGui::GetItemRectMin().x - gap;
    s.pending = true;
    ImGui::SameLine();
}

float available_width_at_start() {
    if (right_to_left() && state().pending)
        return std::max(state().before_x - state().line_left, 1.f);
    return std::max(ImGui::GetContentRegionAvail().x, 1.f);
}

void place_at_start(float width) {
    if (!right_to_left()) return;
    DirectionState& s = state();
    const float y = ImGui::GetCursorScreenPos().y;
    if (s.pending) {
        s.pending = false;
        ImGui::SetCursorScreenPos({s.before_x - width, y});
        return;
    }
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // An item wider than the region starts at the left edge instead of before it: for a region
    // from 20 to 500, a width of 80 starts at 420 and a width of 600 at 20.
    ImGui::SetCursorScreenPos({std::max(right - width, ImGui::GetCursorScreenPos().x), y});
}

TextDirection paragraph_direction(std::string_view utf8) {
    // There is no step here because next_code_point moves `i` on by at least one byte.
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = next_code_point(utf8, i);
        // A line break does not end the search, so a first line of digits takes its direction from
        // a later line.
        if (c == '\n') continue;
        if (is_right_to_left_letter(c)) return TextDirection::RightToLeft;
        if (is_left_to_right_letter(c)) return TextDirection::LeftToRight;
    }
    return TextDirection::Neutral;
}

}  // namespace ui
