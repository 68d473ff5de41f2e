/*
 * Chooses for each text between the toolkit's font and shaped glyphs, then measures and draws
 * single lines accordingly. line_size() and draw_line() both ask text_drawing() and use the same
 * unwrapped layout, so size and drawing match once shaping is ready.
 */
#include "ui/widget_text.hpp"

#include <cfloat>
#include <cmath>

#include "ui/frame_context.hpp"
#include "ui/frame_fonts.hpp"
#include "ui/repaint.hpp"
#include "ui/shaped_drawing.hpp"
#include "ui/text/script_scan.hpp"
#include "ui/text/shaping_libraries.hpp"

namespace ui {

TextDrawing text_drawing(std::string_view text) {
    if (!needs_shaping(text)) return TextDrawing::Toolkit;
    switch (start_loading_shaping()) {
        case ShapingState::Ready:
            return TextDrawing::Shaped;
        case ShapingState::Missing:
            return TextDrawing::Toolkit;  // logged when the loading failed
        case ShapingState::NotLoaded:
        case ShapingState::Loading:
            break;
    }
    // An idle window draws no frames, so without this nothing would ask again whether the
    // libraries have opened.
    request_repaint();
    return TextDrawing::Pending;
}

const TextLayout& shaped_layout(std::string_view text, float points, float wrap_width) {
    // Opened first, since GetFontSize() below reads the current font. A font scale of 0.5 passes
    // on 2; zero passes on 1 rather than dividing by zero.
    FontScope font_scope(points);
    const float font_scale = ImGui::GetIO().FontGlobalScale;
    return frame_context().shaped_text().layout(
        text, {ImGui::GetFontSize(), font_scale > 0.f ? 1.f / font_scale : 1.f}, wrap_width);
}

ImVec2 line_size(std::string_view text, float points) {
    if (text_drawing(text) == TextDrawing::Shaped) {
        // A width of 12.3 becomes 13, while exactly 12 stays 12.
        const TextLayout& layout = shaped_layout(text, points, FLT_MAX);
        // Whole points, as the toolkit sizes text items.
        return {std::floor(layout.width() + 0.99999f), layout.height()};
    }
    // Pending text is measured here too, so its size may change once it is shaped.
    return font(points)->CalcTextSizeA(points, FLT_MAX, FLT_MAX, text.data(),
                                       text.data() + text.size());
}

void draw_line(ImDrawList* dl, std::string_view text, float points, ImVec2 pos, ImU32 colour) {
    switch (text_drawing(text)) {
        case TextDrawing::Toolkit:
            note_text(text, points);
            dl->AddText(font(points), points, pos, colour, text.data(), text.data() + text.size());
            break;
        case TextDrawing::Shaped:
            draw_shaped_lines(shaped_layout(text, points, FLT_MAX), pos, {colour, colour, 0},
                              ByteRange{});
            break;
        case TextDrawing::Pending:
            break;
    }
}

}  // namespace ui
