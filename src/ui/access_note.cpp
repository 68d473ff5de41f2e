/*
 * Keeps the screen reader's data in the frame context: notes and groups in the widget record, and
 * one pending action beside it. Setting an action replaces the previous one, and the first
 * matching take, by id or by kind, empties the slot.
 */
#include "ui/access_note.hpp"

#include <cassert>
#include <utility>

#include "ui/frame_context.hpp"

namespace ui {

AccessNote& last_widget_note() {
    auto& current = frame_context().widgets.current;
    assert(!current.empty() && "no widget recorded yet");
    return current.back().access;
}

AccessGroup::AccessGroup(std::string_view name, std::string_view description) {
    WidgetRecordState& record = frame_context().widgets;
    const ImGuiID id = ImGui::GetID(name.data(), name.data() + name.size());
    record.groups.push_back({id, std::string(name), std::string(description)});
    record.open_groups.push_back(id);
}

// Closes the innermost group, so groups must end in reverse order, as nested scopes do. Its entry
// in `groups` stays.
AccessGroup::~AccessGroup() {
    frame_context().widgets.open_groups.pop_back();
}

const std::vector<AccessGroupRecord>& current_frame_groups() {
    return frame_context().widgets.groups;
}

void set_reader_action(std::optional<ReaderAction> action) {
    frame_context().reader_action = std::move(action);
}

std::optional<ReaderAction> take_reader_action(ImGuiID id) {
    std::optional<ReaderAction>& pending = frame_context().reader_action;
    if (!pending || pending->id != id) return std::nullopt;
    // A plain move would leave the optional engaged, and the action could be taken twice.
    return std::exchange(pending, std::nullopt);
}

std::optional<ReaderAction> take_reader_action(ReaderAction::Kind kind) {
    std::optional<ReaderAction>& pending = frame_context().reader_action;
    if (!pending || pending->kind != kind) return std::nullopt;
    return std::exchange(pending, std::nullopt);
}

}  // namespace ui
