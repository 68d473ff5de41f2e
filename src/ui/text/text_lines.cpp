/*
 * Finds the x position of a byte offset on a laid-out line, and the size of the whole text.
 */
#include "ui/text/text_lines.hpp"

#include <algorithm>

namespace ui {

float LaidOutLine::edge_of(std::size_t offset) const {
    for (const VisualCluster& c : clusters) {
        // Right-to-left text begins at its right edge, x1.
        if (c.begin == offset) return c.rtl ? c.x1 : c.x0;
        if (c.end == offset && !c.rtl) return c.x1;
    }
    return width();
}

float TextLayout::width() const {
    float widest = 0.f;
    for (const LaidOutLine& line : lines) widest = std::max(widest, line.width());
    return widest;
}

float TextLayout::height() const {
    return lines.empty() ? 0.f : lines.back().bottom;
}

}  // namespace ui
