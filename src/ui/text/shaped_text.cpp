#include "ui/text/shaped_text.hpp"

#include <algorithm>

namespace ui {

const TextLayout& ShapedText::layout(std::string_view text, ShapingSize size, float wrap_width) {
    ++uses_;
    Key key{std::string(text), size.points, size.pixel_scale, wrap_width};
    auto found = layouts_.find(key);
    if (found == layouts_.end()) {
        if (layouts_.size() >= KEPT_LAYOUTS) {
            const auto oldest = std::min_element(
                layouts_.begin(), layouts_.end(),
                [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
            layouts_.erase(oldest);
        }
        ++made_;
        found = layouts_
                    .emplace(std::move(key),
                             Kept{lay_out_shaped_text(text, size, wrap_width, faces_), 0})
                    .first;
        // Its glyphs are rasterised now, so that drawing it adds none to the
        // pages (each page's texture is then made once, not once a glyph).
        for (const LaidOutLine& line : found->second.layout.lines)
            for (const PlacedGlyph& glyph : line.glyphs) glyphs_.glyph(glyph);
    }
    found->second.last_use = uses_;
    return found->second.layout;
}

}  // namespace ui
