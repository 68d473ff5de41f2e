/*
 * Keeps two lists of widgets in the frame context, the one being filled and the one before it.
 */
#include "ui/widget_record.hpp"

#include <utility>

#include "ui/frame_context.hpp"

namespace ui {

void begin_widget_record() {
    WidgetRecordState& record = frame_context().widgets;
    // Swapping before clearing saves the finished list and reuses the older one's storage.
    std::swap(record.last, record.current);
    record.current.clear();
    record.groups.clear();
    record.open_groups.clear();
}

void record_widget(WidgetInfo info) {
    WidgetRecordState& record = frame_context().widgets;
    // A group already set wins over the innermost open one.
    if (!record.open_groups.empty() && info.access.group == 0)
        info.access.group = record.open_groups.back();
    record.current.push_back(std::move(info));
}

const std::vector<WidgetInfo>& current_frame_widgets() {
    return frame_context().widgets.current;
}
const std::vector<WidgetInfo>& last_frame_widgets() {
    return frame_context().widgets.last;
}

}  // namespace ui
