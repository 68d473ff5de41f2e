#pragma once
// Frames are drawn only when something asks for one: input, the toolkit's
// settling, or a widget that animates (the spinner) or has news to show.

namespace ui {

void request_repaint();
// True once after any request since the last call.
bool take_repaint_request();

}  // namespace ui
