/*
 * Turns the flat record of the widgets drawn in a frame into the nodes a reader walks, and a
 * reader's action back into one that a widget takes. The build goes over the widgets three times:
 * to measure the groups, to collect the ids of the controls, and to make the nodes in drawing
 * order. The last pass needs both others: a group's node takes its full bounds as soon as its
 * first member is read, and a label's id must avoid controls that come later. Nodes name their
 * children by id, while the builder itself finds parents by index.
 */
#include "access/builder/tree_builder.hpp"

#include <algorithm>
#include <utility>

namespace accessibility {
namespace {

// Counts the bytes that do not begin with the bits 10, as UTF-8's continuation bytes do: "é" is
// 0xC3 0xA9 and counts as one.
std::size_t utf8_length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Two corners in points become a place and a size in pixels: (10, 20) to (30, 50) at scale 2 gives
// x 20, y 40, width 40, height 60.
AccessRect pixels(ImVec2 min, ImVec2 max, float scale) {
    return {min.x * scale, min.y * scale, (max.x - min.x) * scale, (max.y - min.y) * scale};
}

// The smallest rectangle around both: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
AccessRect united(const AccessRect& a, const AccessRect& b) {
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// Pictures, the spinner and frames are decoration; a page marks the rest.
bool is_read(const ui::WidgetInfo& w) {
    if (w.access.hidden) return false;
    switch (w.role) {
        case ui::Role::Label:
        case ui::Role::Button:
        case ui::Role::TextField:
        case ui::Role::Toggle:
            return true;
        default:
            return false;
    }
}

AccessRole role_of(const ui::WidgetInfo& w) {
    switch (w.role) {
        case ui::Role::Button:
            return AccessRole::Button;
        case ui::Role::Toggle:
            return AccessRole::ToggleButton;
        case ui::Role::TextField:
            return (w.access.secret || w.masked) ? AccessRole::PasswordField
                                                 : AccessRole::TextField;
        default:
            // Heading is asked first, so a busy heading stays a heading.
            if (w.access.heading) return AccessRole::Heading;
            return w.access.busy ? AccessRole::Busy : AccessRole::Label;
    }
}

Outcome outcome_of(ui::StatusTone tone) {
    switch (tone) {
        case ui::StatusTone::Success:
            return Outcome::Success;
        case ui::StatusTone::Failure:
            return Outcome::Failure;
        default:
            return Outcome::None;
    }
}

// FNV-1a of a label's text and role: the id of a label that has none.
std::uint32_t text_id(std::string_view text, AccessRole role) {
    // The role changes the start value, so a heading and a label with the same text get different
    // hashes. Nothing here depends on the frame: an unchanged label hashes alike each time, and
    // free_id tells equal labels apart.
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(role);
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

struct GroupPlace {
    ImGuiID group;
    std::size_t node = 0;  // index in the tree; 0 until its first read member
    AccessRect bounds;
    bool has_bounds = false;
};

}  // namespace

AccessTree build_access_tree(const TreeInput& input) {
    const float scale = input.pixels_per_point;
    AccessTree tree;
    // Room for the window, one node per widget and one per group record, which is the most that
    // can be added: the nodes do not move while the tree grows.
    tree.nodes.reserve(input.widgets.size() + input.groups.size() + 1);
    AccessNode& root = tree.nodes.emplace_back();
    root.id = 0;
    root.role = AccessRole::Window;
    root.name = std::string(input.window_title);
    root.bounds = pixels({0.f, 0.f}, input.window_points, scale);

    // A group's bounds cover everything drawn in it (its frame too).
    std::vector<GroupPlace> groups;
    for (const ui::WidgetInfo& w : input.widgets) {
        if (w.access.group == 0) continue;
        auto place = std::find_if(groups.begin(), groups.end(),
                                  [&](const GroupPlace& g) { return g.group == w.access.group; });
        if (place == groups.end())
            place = groups.insert(groups.end(), GroupPlace{w.access.group, 0, {}, false});
        const AccessRect r = pixels(w.min, w.max, scale);
        place->bounds = place->has_bounds ? united(place->bounds, r) : r;
        place->has_bounds = true;
    }

    // The controls keep their widgets' own ids (a reader's action names the
    // widget by it); other nodes whose ids would meet one of them give way.
    std::vector<std::uint32_t> used{0};
    std::vector<std::uint32_t> controls;
    for (const ui::WidgetInfo& w : input.widgets)
        if (is_read(w) && w.role != ui::Role::Label && w.id != 0) controls.push_back(w.id);
    // Gives `wanted` back if it is free, else steps through a fixed sequence until an id is. 0 is
    // the window's, so a wanted 0 becomes 0x9E3779B9. A control skips the second test because its
    // own id is in `controls`; a repeated one still meets `used` and is changed. The result
    // depends on the order of the calls, so the same widgets in the same order get the same ids in
    // the next frame.
    const auto free_id = [&](std::uint32_t wanted, bool control) {
        std::uint32_t id = wanted;
        while (id == 0 || std::find(used.begin(), used.end(), id) != used.end() ||
               (!control && std::find(controls.begin(), controls.end(), id) != controls.end()))
            id = id * 2654435761u + 0x9E3779B9u;
        used.push_back(id);
        return id;
    };
    std::size_t last_heading = 0;  // the heading a following header line joins
    for (const ui::WidgetInfo& w : input.widgets) {
        if (!is_read(w)) continue;
        const ui::AccessGroupRecord* group = nullptr;
        if (w.access.group != 0) {
            const auto found = std::find_if(
                input.groups.begin(), input.groups.end(),
                [&](const ui::AccessGroupRecord& g) { return g.id == w.access.group; });
            if (found != input.groups.end()) group = &*found;
        }
        // A group's title is its name already. Its text stays, as a label
        // in it: readers that enter a panel say the labels in it after its
        // name, and it is what a reader reviewing the screen finds there.
        if (group && w.role == ui::Role::Label && w.label == group->name) continue;
        const AccessRole role = role_of(w);
        const AccessRect bounds = pixels(w.min, w.max, scale);
        // The lines of one header are one heading.
        if (role == AccessRole::Heading && last_heading != 0 &&
            last_heading == tree.nodes.size() - 1) {
            // Joined only while the heading is still the newest node; any node in between starts a
            // new heading. The lines "Network" and "Settings" become "Network Settings", under the
            // id of the first line.
            AccessNode& heading = tree.nodes[last_heading];
            heading.name += ' ';
            heading.name += w.label;
            heading.bounds = united(heading.bounds, bounds);
            continue;
        }

        // Index 0 is the window, which also takes a widget whose group has no record.
        std::size_t parent = 0;
        if (group) {
            auto place = std::find_if(groups.begin(), groups.end(),
                                      [&](const GroupPlace& g) { return g.group == group->id; });
            // The first pass made a place for each group id that a widget carries, so the search
            // finds one. The node is made only here, after the title was left out: a group with
            // nothing else to read gets none, and the others stand among the window's children
            // where their first read member was drawn.
            if (place->node == 0) {
                place->node = tree.nodes.size();
                AccessNode& node = tree.nodes.emplace_back();
                node.id = free_id(group->id, false);
                node.role = AccessRole::Group;
                node.name = group->name;
                node.description = group->description;
                node.bounds = place->bounds;
                tree.nodes[0].children.push_back(node.id);
            }
            parent = place->node;
        }

        AccessNode node;
        const bool control = w.role != ui::Role::Label && w.id != 0 && w.access.key == 0;
        // A key goes before the widget's own id, and the hash of the text is the last resort: a
        // label with neither gets a new id when its text changes.
        node.id = free_id(w.access.key != 0 ? w.access.key
                          : w.id != 0       ? w.id
                                            : text_id(w.label, role),
                          control);
        node.role = role;
        node.name = w.access.name.empty() ? w.label : w.access.name;
        node.description = w.access.description;
        node.bounds = bounds;
        node.enabled = w.enabled;
        node.live = w.access.live;
        node.outcome = outcome_of(w.access.tone);
        switch (role) {
            case AccessRole::TextField:
                node.text = w.text;
                [[fallthrough]];
            case AccessRole::PasswordField:
                // The secret itself stays here: a reader learns its length.
                node.text_length = utf8_length(w.text);
                // The label serves as the placeholder even when another name was given for the
                // field.
                node.placeholder = w.label;
                node.left_to_right_text = w.access.left_to_right_content;
                node.focusable = true;
                node.focused = w.id == input.focused || w.focused;
                break;
            case AccessRole::Button:
            case AccessRole::ToggleButton:
                node.focusable = w.enabled;
                // The test for 0 matters: `focused` is 0 when no control has the focus, and a
                // button without an id would match it.
                node.focused = w.enabled && w.id != 0 && w.id == input.focused;
                node.pressed = role == AccessRole::ToggleButton && w.checked;
                break;
            default:
                break;
        }
        // Taken before the push below, so the size is the index this node is about to get.
        if (role == AccessRole::Heading) last_heading = tree.nodes.size();
        tree.nodes[parent].children.push_back(node.id);
        tree.nodes.push_back(std::move(node));
    }
    // The page is named by its heading.
    for (const AccessNode& n : tree.nodes)
        if (n.role == AccessRole::Heading) {
            // Only the first heading counts, with the lines joined to it; without a heading the
            // name is left as it was.
            tree.page_name = n.name;
            break;
        }
    return tree;
}

// The id passes through unchanged, which is why the build lets controls keep their widgets' ids.
ui::ReaderAction to_reader_action(AccessAction action) {
    ui::ReaderAction out;
    out.id = action.node_id;
    out.text = std::move(action.text);
    switch (action.kind) {
        case ActionKind::Click:
            out.kind = ui::ReaderAction::Kind::Click;
            break;
        case ActionKind::SetText:
            out.kind = ui::ReaderAction::Kind::SetText;
            break;
        case ActionKind::Focus:
            out.kind = ui::ReaderAction::Kind::Focus;
            break;
        case ActionKind::Toggle:
            out.kind = ui::ReaderAction::Kind::Toggle;
            break;
    }
    return out;
}

}  // namespace accessibility
