#include "ui/widget_record.hpp"

#include <utility>

namespace ui {
namespace {
std::vector<WidgetInfo> g_current;
std::vector<WidgetInfo> g_last;
}  // namespace

void begin_widget_record() {
    std::swap(g_last, g_current);
    g_current.clear();
}

void record_widget(WidgetInfo info) {
    g_current.push_back(std::move(info));
}

const std::vector<WidgetInfo>& current_frame_widgets() {
    return g_current;
}
const std::vector<WidgetInfo>& last_frame_widgets() {
    return g_last;
}

}  // namespace ui
