#pragma once
// What UI Automation clients are told when the window publishes a new tree:
// the difference between the last tree and the new one, as events. A page
// change is told as a change of the window's help text (the page's name) and
// a notification; the tree's structure is never announced as such, because
// UiaRaiseStructureChangedEvent ends the process under Wine.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "access/tree.hpp"
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

using EventValue = std::variant<std::monostate, bool, int, std::string>;

struct TreeEvent {
    enum class Kind {
        FocusChanged,       // the keyboard focus reached node_id
        LiveRegionChanged,  // a live region's text changed (the status line)
        PropertyChanged,    // property went from old_value to new_value
        Notification,       // text to speak, where the system offers notifications
    };
    Kind kind = Kind::FocusChanged;
    std::uint32_t node_id = 0;
    PROPERTYID property = 0;
    EventValue old_value, new_value;
    std::string text;           // Notification
    int notification_kind = 0;  // NotificationKind
    std::string activity;       // Notification: what kind of news ("status", "page")

    bool operator==(const TreeEvent&) const = default;
};

std::vector<TreeEvent> tree_events(const AccessTree& before, const AccessTree& after);

// The window has got the keyboard focus: the focus is told on the focused
// control, or on the window when no control has it.
std::vector<TreeEvent> window_focus_events(const AccessTree& tree);

}  // namespace accessibility::uia
