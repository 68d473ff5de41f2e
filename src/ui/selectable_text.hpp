#pragma once
// Labels (ui::label, declared with the other widgets in widgets.hpp) are drawn
// here: wrapped text laid out line by line, and for a selectable label the
// characters the player selects with the pointer. A press and a drag select
// the characters between them, a double click a word, Shift+press extends;
// the selected characters are drawn in the selection's look while the rest
// keeps the label's colour. Ctrl+C (or Ctrl+Insert) copies exactly the
// selected characters; nothing else writes the clipboard. A primary click
// elsewhere, Escape or a page change ends the selection.
#include <imgui.h>

#include <string_view>

#include "ui/text_selection.hpp"

namespace ui {

// The current font at the current size, as the toolkit measures and wraps it.
class FontMeasure final : public TextMeasure {
  public:
    FontMeasure(const ImFont* font, float size) : font_(font), size_(size) {}
    float advance(char32_t code_point) const override;
    std::size_t wrap_end(std::string_view text, std::size_t begin, std::size_t end,
                         float width) const override;

  private:
    const ImFont* font_;
    float size_;
};

// Forgets the selection (on a page change, and when a fresh GUI starts).
void clear_text_selection();

}  // namespace ui
