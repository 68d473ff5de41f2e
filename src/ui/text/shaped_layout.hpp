#pragma once
// Laying out a text that needs shaping: each paragraph (the text between
// line feeds) gets its embedding levels from the Unicode bidirectional
// algorithm (FriBidi; the direction from its first strong character), is cut
// into runs of one level, one face and one script, and each run is shaped by
// HarfBuzz with the face that draws its characters. Lines then break between
// words in logical order where the next word would pass the width (a word
// wider than the line is cut between clusters), and each line's runs are put
// in visual order (rules L1 and L2). The clusters HarfBuzz reports are what
// the pointer selects: a cluster is never split.
#include <string_view>

#include "ui/text/font_faces.hpp"
#include "ui/text/text_lines.hpp"

namespace ui {

struct ShapingSize {
    float points = 0.f;       // the text's size (and line height)
    float pixel_scale = 1.f;  // pixels per point: glyphs are shaped and rasterised in pixels
};

TextLayout lay_out_shaped_text(std::string_view text, ShapingSize size, float wrap_width,
                               FontFaces& faces);

}  // namespace ui
