/*
 * Rebuilds the accessibility tree from the widget, group and focus records that the last drawn
 * frame left in the shared frame context, and lets tests search it by role and exact name or
 * flatten it to lines of text. A frame has to be drawn first, or the records do not describe the
 * page under test. Each call builds a new tree by value, so a node pointer found in it is good
 * only while the caller keeps that tree.
 */
#pragma once
// The accessibility tree of a headless frame, and the tree written out as a
// reader meets it: one line per node, indented by depth.
#include <string>
#include <vector>

#include "access/builder/tree_builder.hpp"
#include "access/tree.hpp"
#include "support/headless_ui.hpp"
#include "ui/frame_context.hpp"

namespace tree_reading {

inline accessibility::AccessTree tree_of_last_frame() {
    const ui::FrameContext& f = ui::frame_context();
    // The scale of 1 keeps the bounds in pixels equal to the points that the widgets were drawn
    // at.
    return accessibility::build_access_tree({f.widgets.current,
                                             f.widgets.groups,
                                             f.focus.focused,
                                             {650.f, 680.f},
                                             1.f,
                                             "Zelquin Launcher"});
}

inline const char* role_word(accessibility::AccessRole role) {
    using accessibility::AccessRole;
    switch (role) {
        case AccessRole::Window:
            return "window";
        case AccessRole::Heading:
            return "heading";
        case AccessRole::Group:
            return "group";
        case AccessRole::Label:
            return "label";
        case AccessRole::Button:
            return "button";
        case AccessRole::ToggleButton:
            return "toggle";
        case AccessRole::TextField:
            return "field";
        case AccessRole::PasswordField:
            return "password";
        case AccessRole::Busy:
            return "busy";
    }
    // With no default label above, a compiler can still warn about a role that has no word.
    return "?";
}

// "role name", then " — description", " [placeholder]" and " (disabled)" when there.
inline void outline_of(const accessibility::AccessTree& tree, std::uint32_t id, int depth,
                       std::vector<std::string>& out) {
    const accessibility::AccessNode* n = tree.find(id);
    // An id that the tree does not hold adds no line and ends this branch.
    if (!n) return;
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += role_word(n->role);
    line += ' ' + n->name;
    if (!n->description.empty()) line += " \xE2\x80\x94 " + n->description;
    if (!n->placeholder.empty()) line += " [" + n->placeholder + "]";
    if (!n->enabled) line += " (disabled)";
    out.push_back(line);
    // Parents come before their children, and a node at depth 2 is indented by four spaces.
    for (const auto child : n->children) outline_of(tree, child, depth + 1, out);
}

inline std::vector<std::string> outline(const accessibility::AccessTree& tree) {
    std::vector<std::string> out;
    // The walk starts at the window, whose id is 0.
    outline_of(tree, 0, 0, out);
    return out;
}

inline const accessibility::AccessNode* named(const accessibility::AccessTree& tree,
                                              accessibility::AccessRole role,
                                              std::string_view name) {
    // The first match in node order wins, so a repeated name hides the later nodes.
    for (const auto& n : tree.nodes)
        if (n.role == role && n.name == name) return &n;
    return nullptr;
}

}  // namespace tree_reading
