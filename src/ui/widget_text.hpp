#pragma once
// How the widgets draw their text: text that needs shaping (right-to-left,
// joining and reordering scripts, emoji) is shaped once and drawn from its
// own glyphs; all other text keeps the toolkit's font, as it always was.
// Labels lay out whole paragraphs (selectable_text.cpp); buttons, the text
// toggle and the fields' hints draw one line through here.
#include <imgui.h>

#include <string_view>

#include "ui/text/text_lines.hpp"

namespace ui {

enum class TextDrawing {
    Toolkit,  // the toolkit's font (also when the shaping libraries are missing)
    Shaped,   // laid out by shaped_layout() and drawn by draw_shaped_lines()
    Pending,  // the shaping libraries are still opening: nothing is drawn,
              // and frames keep coming until they are open
};
// How `text` is drawn this frame. The first text that needs shaping starts
// opening the shaping libraries on a worker.
TextDrawing text_drawing(std::string_view text);

// The shaped layout of `text` at `points`, wrapped at `wrap_width` (kept
// between frames); only for text whose drawing is Shaped.
const TextLayout& shaped_layout(std::string_view text, float points, float wrap_width);

// One line of a widget's text at `points`: its size (unwrapped), and the line
// drawn with its top left corner at `pos`.
ImVec2 line_size(std::string_view text, float points);
void draw_line(ImDrawList* dl, std::string_view text, float points, ImVec2 pos, ImU32 colour);

}  // namespace ui
