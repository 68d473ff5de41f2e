#include "access/uia/tree_events.hpp"

#include "access/uia/node_properties.hpp"
#include "i18n/translate.hpp"

namespace accessibility::uia {

namespace {

std::uint32_t focused_id(const AccessTree& tree) {
    for (const auto& node : tree.nodes)
        if (node.focused && node.id != 0) return node.id;
    return 0;
}

TreeEvent property_changed(std::uint32_t id, PROPERTYID property, EventValue before,
                           EventValue after) {
    TreeEvent event;
    event.kind = TreeEvent::Kind::PropertyChanged;
    event.node_id = id;
    event.property = property;
    event.old_value = std::move(before);
    event.new_value = std::move(after);
    return event;
}

// The status line's news: its text, and whether it tells of a success or a
// failure (the colour of the line says so to a sighted player).
void status_changed(const AccessNode& node, std::vector<TreeEvent>& events) {
    if (node.name.empty()) return;
    TreeEvent live;
    live.kind = TreeEvent::Kind::LiveRegionChanged;
    live.node_id = node.id;
    events.push_back(live);

    TreeEvent note;
    note.kind = TreeEvent::Kind::Notification;
    note.node_id = node.id;
    note.text = node.name;
    if (node.outcome == Outcome::Success) note.text += std::string(". ") + i18n::tr("Success");
    if (node.outcome == Outcome::Failure) note.text += std::string(". ") + i18n::tr("Failure");
    note.notification_kind =
        node.outcome == Outcome::None ? kNotificationKindOther : kNotificationKindActionCompleted;
    note.activity = "status";
    events.push_back(note);
}

void node_changes(const AccessNode& before, const AccessNode& after,
                  std::vector<TreeEvent>& events) {
    const std::uint32_t id = after.id;
    if (before.name != after.name && after.role != AccessRole::Window)
        events.push_back(property_changed(id, UIA_NamePropertyId, before.name, after.name));
    if (before.enabled != after.enabled)
        events.push_back(
            property_changed(id, UIA_IsEnabledPropertyId, before.enabled, after.enabled));
    if (after.role == AccessRole::ToggleButton && before.pressed != after.pressed) {
        const auto state = [](bool pressed) {
            return static_cast<int>(pressed ? ToggleState::On : ToggleState::Off);
        };
        events.push_back(property_changed(id, UIA_ToggleToggleStatePropertyId,
                                          state(before.pressed), state(after.pressed)));
    }
    const std::string value_before = value_text(before), value_after = value_text(after);
    if (value_before != value_after)
        events.push_back(property_changed(id, UIA_ValueValuePropertyId, value_before, value_after));
    const std::string help_before = help_text(before), help_after = help_text(after);
    if (after.role != AccessRole::Window && help_before != help_after)
        events.push_back(property_changed(id, UIA_HelpTextPropertyId, help_before, help_after));
    if (after.live && (before.name != after.name || before.outcome != after.outcome))
        status_changed(after, events);
}

}  // namespace

std::vector<TreeEvent> tree_events(const AccessTree& before, const AccessTree& after) {
    std::vector<TreeEvent> events;
    const bool page_changed = before.page_serial != after.page_serial;
    if (page_changed) {
        // The window's help is the page's name.
        events.push_back(
            property_changed(0, UIA_HelpTextPropertyId, before.page_name, after.page_name));
        TreeEvent note;
        note.kind = TreeEvent::Kind::Notification;
        note.text = after.page_name;
        note.notification_kind = kNotificationKindOther;
        note.activity = "page";
        if (!after.page_name.empty()) events.push_back(note);
    }

    for (const auto& node : after.nodes) {
        if (const AccessNode* old = before.find(node.id))
            node_changes(*old, node, events);
        else if (node.live && !page_changed)
            status_changed(node, events);  // a status line that appeared
        // (A page's status line that comes with the page is part of the page.)
    }

    // After a page change the reader learns where the focus now is, even on a
    // control with the same id as the last page's.
    const std::uint32_t focus = focused_id(after);
    if (focus != 0 && (page_changed || focus != focused_id(before))) {
        TreeEvent event;
        event.kind = TreeEvent::Kind::FocusChanged;
        event.node_id = focus;
        events.push_back(event);
    }
    return events;
}

}  // namespace accessibility::uia
