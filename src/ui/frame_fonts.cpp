/*
 * Forwards font lookups and text notes to the current context, which must exist.
 */
#include "ui/frame_fonts.hpp"

#include "ui/frame_context.hpp"

namespace ui {

ImFont* font(float points) {
    return frame_context().fonts.font(points);
}

void note_text(std::string_view utf8, float points) {
    frame_context().fonts.note_text(utf8, points);
}

}  // namespace ui
