#pragma once
// Shaped text for one toolkit context: the faces, the glyphs rasterised so
// far and the layouts made so far. A layout is made once per text, size and
// width and kept while it is drawn (a long server message is not shaped
// again every frame); layouts not asked for in a while are dropped.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "ui/text/font_faces.hpp"
#include "ui/text/glyph_cache.hpp"
#include "ui/text/shaped_layout.hpp"
#include "ui/text/text_lines.hpp"

namespace ui {

class ShapedText {
  public:
    static constexpr std::size_t KEPT_LAYOUTS = 64;
    // The layout of `text` at that size and width, made on first use.
    const TextLayout& layout(std::string_view text, ShapingSize size, float wrap_width);
    GlyphCache& glyphs() { return glyphs_; }
    FontFaces& faces() { return faces_; }
    // How many layouts were made (not found kept).
    std::uint64_t layouts_made() const { return made_; }

  private:
    using Key = std::tuple<std::string, float, float, float>;
    struct Kept {
        TextLayout layout;
        std::uint64_t last_use = 0;
    };
    FontFaces faces_;
    GlyphCache glyphs_{faces_};
    std::map<Key, Kept, std::less<>> layouts_;
    std::uint64_t uses_ = 0, made_ = 0;
};

}  // namespace ui
