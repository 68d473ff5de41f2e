#pragma once
// A text laid out in lines, as the labels draw it and the pointer selects in
// it: each line's clusters left to right on the screen, each with the bytes
// it stands for (a cluster is never split: a letter with its marks, a
// ligature, an emoji sequence), and for a shaped line the glyphs that draw it.
// Offsets are byte offsets into the UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

struct VisualCluster {
    std::size_t begin = 0, end = 0;  // the bytes, in the text's own order
    float x0 = 0.f, x1 = 0.f;        // its extent on the line, left to right, in points
    bool rtl = false;                // drawn right to left: its start is at its right edge
};

// One glyph of a shaped line: which face's glyph at which pixel size, where
// its pen position is (points from the line's left; pixels above the
// baseline for the vertical offset) and the cluster it belongs to.
struct PlacedGlyph {
    std::uint32_t face = 0;
    std::uint32_t index = 0;
    float pixel_size = 0.f;
    float x = 0.f;
    float rise = 0.f;  // in pixels, upwards
    std::uint32_t cluster = 0;
    int oversample = 1;  // horizontal oversampling, as the atlas rasterises that size
};

struct LaidOutLine {
    float top = 0.f, bottom = 0.f;        // relative to the text's top
    std::size_t first = 0, last = 0;      // the line's bytes: [first, last)
    std::vector<VisualCluster> clusters;  // left to right on the screen
    std::vector<PlacedGlyph> glyphs;      // empty: the toolkit's font draws the line's bytes
    std::size_t begin() const { return first; }
    std::size_t end() const { return last; }
    float width() const { return clusters.empty() ? 0.f : clusters.back().x1; }
    // The x of a boundary of a left-to-right run on this line: where the
    // cluster that starts at `offset` begins, or where the one ending there
    // ends.
    float edge_of(std::size_t offset) const;
};

struct TextLayout {
    std::vector<LaidOutLine> lines;
    std::size_t text_size = 0;
    bool shaped = false;   // drawn from placed glyphs rather than the toolkit's font
    float width() const;   // the widest line
    float height() const;  // the lines' total height
};

}  // namespace ui
