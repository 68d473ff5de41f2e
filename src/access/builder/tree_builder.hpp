#pragma once
// The accessibility tree of one frame, made from the frame's widget record:
// what is read (decoration and text said by another name left out), in
// drawing order (the pages draw top to bottom, left to right), with groups
// around their members, bounds in window pixels and the reader's ids.
#include <imgui.h>

#include <string_view>
#include <vector>

#include "access/tree.hpp"
#include "ui/access_note.hpp"
#include "ui/widget_record.hpp"

namespace accessibility {

struct TreeInput {
    const std::vector<ui::WidgetInfo>& widgets;
    const std::vector<ui::AccessGroupRecord>& groups;
    ImGuiID focused = 0;     // the control that holds the keyboard focus
    ImVec2 window_points{};  // the window's size in points
    float pixels_per_point = 1.f;
    std::string_view window_title;
};

AccessTree build_access_tree(const TreeInput& input);

// A reader's action on node `action.node_id` as the widget with that id takes it.
ui::ReaderAction to_reader_action(AccessAction action);

}  // namespace accessibility
