#pragma once
// Selecting characters of a label's text with the pointer, without the
// toolkit: the text laid out in wrapped lines with the x of every character
// boundary, the boundary nearest a point, words for a double click, and a
// selection that a press starts, a drag or a Shift+press extends. Offsets are
// byte offsets into the UTF-8 text, always on character boundaries.
#include <cstddef>
#include <string_view>
#include <vector>

#include "ui/text/text_lines.hpp"

namespace ui {

// How a font measures and wraps text (the toolkit's font in the program, a
// fixed-width stand-in in the tests).
class TextMeasure {
  public:
    virtual ~TextMeasure() = default;
    // The advance of one character, in points.
    virtual float advance(char32_t code_point) const = 0;
    // Where a line that starts at `begin` ends when it may be `width` points
    // wide and the text stops at `end` (at most `end`, at least `begin`).
    virtual std::size_t wrap_end(std::string_view text, std::size_t begin, std::size_t end,
                                 float width) const = 0;
};

// The byte length of the character that starts at `offset` (1 for a stray
// byte or a sequence cut short by the end of the text).
std::size_t utf8_length_at(std::string_view text, std::size_t offset);
char32_t utf8_code_point_at(std::string_view text, std::size_t offset);

// Lines as the toolkit wraps a text: a line ends where the font's wrap rule
// says or at a line feed; after a wrap the blanks and one line feed that
// follow are skipped, and at least one character goes on every line. Each
// character is a cluster of its own, left to right (text that needs no
// shaping; see ui/text for the rest).
TextLayout lay_out_text(std::string_view text, float wrap_width, float line_height,
                        const TextMeasure& measure);

// The cluster boundary nearest a point (relative to the text's top left):
// above the text its start, below it its end; on a line, the nearer edge of
// the cluster under the point (its logical start or end, whichever is drawn
// on that side: the right edge of a right-to-left cluster is its start).
std::size_t boundary_at(const TextLayout& layout, float x, float y);
// The start of the cluster under a point (as boundary_at, but the cluster
// the point is over rather than the nearest gap).
std::size_t character_at(const TextLayout& layout, float x, float y);

struct ByteRange {
    std::size_t begin = 0, end = 0;
    bool empty() const { return begin >= end; }
    std::size_t size() const { return empty() ? 0 : end - begin; }
    bool operator==(const ByteRange&) const = default;
};

// The word around the character that starts at `offset`: the run of
// characters of its kind (letters and digits, blanks, or punctuation; a
// character beyond ASCII counts as a letter). At the end of the text, the
// word before it.
ByteRange word_at(std::string_view text, std::size_t offset);

// The selection within one text: an anchor where it started and a caret
// where the pointer is. After a double click it grows by whole words.
class TextSelection {
  public:
    // A primary press at the boundary `offset` (over the character starting at
    // `character` for a double click).
    void press(std::string_view text, std::size_t offset, std::size_t character, bool shift,
               bool double_click);
    // The pointer moved with the button held.
    void drag_to(std::string_view text, std::size_t offset, std::size_t character);
    ByteRange range() const;
    std::string_view selected(std::string_view text) const;

  private:
    std::size_t anchor_ = 0, caret_ = 0;
    bool by_words_ = false;
    ByteRange anchor_word_{};
};

}  // namespace ui
