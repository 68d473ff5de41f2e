#include "ui/repaint.hpp"

namespace ui {
namespace {
bool g_requested = false;  // window thread only
}

void request_repaint() {
    g_requested = true;
}

bool take_repaint_request() {
    const bool was = g_requested;
    g_requested = false;
    return was;
}

}  // namespace ui
