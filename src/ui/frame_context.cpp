/*
 * Holds the one pointer to the widget state in use, which a context claims when built and clears
 * when destroyed.
 */
#include "ui/frame_context.hpp"

#include <cassert>

namespace ui {
namespace {
FrameContext* g_current = nullptr;  // window thread only
}  // namespace

FrameContext::FrameContext() {
    if (!g_current) g_current = this;
}

FrameContext::~FrameContext() {
    // Destroying a context that isn't current leaves the pointer to the other one intact.
    if (g_current == this) g_current = nullptr;
}

ShapedText& FrameContext::shaped_text() {
    if (!shaped_text_) shaped_text_ = std::make_unique<ShapedText>();
    return *shaped_text_;
}

void set_current_frame_context(FrameContext* context) {
    g_current = context;
}

FrameContext* current_frame_context() {
    return g_current;
}

FrameContext& frame_context() {
    assert(g_current && "no current frame context");
    return *g_current;
}

}  // namespace ui
