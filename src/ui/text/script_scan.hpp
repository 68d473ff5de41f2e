#pragma once
// Whether a text needs shaping: the cheap scan that keeps text of the
// toolkit's kind (Latin, Greek, Cyrillic, CJK, symbols) on the toolkit's own
// drawing. ASCII costs one comparison a byte.
#include <string_view>

namespace ui {

// True when the text holds a character that shaping or the bidirectional
// algorithm changes: right-to-left scripts, scripts whose letters join or
// reorder (Indic, Thai, Lao, Tibetan, Myanmar, Khmer, …), combining marks,
// joiners and direction marks, variation selectors, and emoji (drawn from a
// colour font where there is one).
bool needs_shaping(std::string_view utf8);

}  // namespace ui
