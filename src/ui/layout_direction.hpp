#pragma once
// The window's layout direction and the placement that follows it. Left to
// right, every call here leaves the toolkit's own layout untouched. Right to
// left, a row starts at the right edge of its region: the first item on a
// line stands at the right, and an item put on the same line stands to the
// left of the one before it. The widgets call place_at_start before drawing;
// the pages use same_line instead of the toolkit's SameLine. Drawing order
// stays the logical order, so the Tab order and the reading order run from
// the start edge, right to left in a right-to-left window.
#include <string_view>

namespace ui {

enum class LayoutDirection { LeftToRight, RightToLeft };

class FrameContext;

// Per frame context, set before its frames (the language's direction); the
// first form sets the current context's.
void set_layout_direction(LayoutDirection direction);
void set_layout_direction(FrameContext& context, LayoutDirection direction);
LayoutDirection layout_direction();
bool right_to_left();

// The next item goes on the current line, `gap` points after the item just
// drawn in the window's direction.
void same_line(float gap);

// Moves the cursor so that an item `width` wide starts at the line's start
// edge (or after the item before it on the same line). Nothing left to right.
void place_at_start(float width);

// The width an item placed at the start edge may take on the current line.
float available_width_at_start();

// The direction of a paragraph by its first strong character (letters of a
// right-to-left script, or a direction mark); a text without one has none.
enum class TextDirection { Neutral, LeftToRight, RightToLeft };
TextDirection paragraph_direction(std::string_view utf8);

}  // namespace ui
