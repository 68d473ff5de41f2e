/*
 * Keeps one flag per frame context, so several requests before a take count as one.
 */
#include "ui/repaint.hpp"

#include "ui/frame_context.hpp"

namespace ui {

void request_repaint() {
    frame_context().repaint_requested = true;
}

bool take_repaint_request() {
    bool& requested = frame_context().repaint_requested;
    const bool was = requested;
    requested = false;
    return was;
}

}  // namespace ui
