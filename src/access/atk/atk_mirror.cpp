#include "access/atk/atk_mirror.hpp"

#include <string>
#include <utility>
#include <vector>

#include "i18n/translate.hpp"

namespace accessibility::atk {
namespace {

std::string description_of(const AccessNode& node) {
    if (!node.description.empty()) return node.description;
    // The status line's colour is told in words too.
    switch (node.outcome) {
        case Outcome::Success:
            // TRANSLATORS: read by screen readers after a status line shown in
            // green (the request succeeded) or pink (it failed).
            return i18n::tr("Success");
        case Outcome::Failure:
            return i18n::tr("Failure");
        default:
            return {};
    }
}

void set_properties(AtkObject* object, const AccessNode& node) {
    const AtkRole role = atk_role_of(node);
    if (atk_object_get_role(object) != role) atk_object_set_role(object, role);
    const char* name = atk_object_get_name(object);
    if (!name || node.name != name) atk_object_set_name(object, node.name.c_str());
    const std::string description = description_of(node);
    const char* old_description = atk_object_get_description(object);
    if (!old_description || description != old_description)
        atk_object_set_description(object, description.c_str());
}

void notify_state(AtkObject* object, AtkStateType state, bool before, bool now) {
    if (before != now) atk_object_notify_state_change(object, state, now);
}

// The text of `object` went from `before` to `now`: removed, then inserted.
void notify_text(AtkObject* object, const std::string& before, const std::string& now) {
    if (before == now) return;
    const auto count = [](const std::string& s) {
        return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
    };
    if (!before.empty())
        g_signal_emit_by_name(object, "text-remove", 0, count(before), before.c_str());
    if (!now.empty()) g_signal_emit_by_name(object, "text-insert", 0, count(now), now.c_str());
}

void announce(AtkObject* object, const std::string& text) {
    if (!text.empty()) g_signal_emit_by_name(object, "announcement", text.c_str());
}

void index_tree(AtkModel& model) {
    model.index.clear();
    model.parent.clear();
    const auto& nodes = model.tree->nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        model.index[nodes[i].id] = i;
        for (const std::uint32_t child : nodes[i].children) model.parent[child] = nodes[i].id;
    }
}

gint index_in(const AccessNode* parent, std::uint32_t id) {
    if (!parent) return 0;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i] == id) return static_cast<gint>(i);
    return -1;
}

}  // namespace

void apply_tree(AtkModel& model, std::shared_ptr<const AccessTree> tree) {
    const std::shared_ptr<const AccessTree> old = std::move(model.tree);
    const auto old_index = model.index;
    const auto old_parent = model.parent;
    const auto old_node = [&](std::uint32_t id) -> const AccessNode* {
        const auto found = old_index.find(id);
        return found == old_index.end() ? nullptr : &old->nodes[found->second];
    };
    model.tree = std::move(tree);
    index_tree(model);
    const AccessTree& now = *model.tree;

    // Objects whose node is gone, or now needs other interfaces, leave their
    // parent first (the removal is told with the place they had).
    std::vector<std::uint32_t> gone;
    for (const auto& [id, object] : model.objects) {
        const AccessNode* node = model.find(id);
        if (!node || kind_of(node->role) != object_kind(object)) gone.push_back(id);
    }
    for (const std::uint32_t id : gone) {
        AtkObject* object = model.objects[id];
        model.objects.erase(id);
        const auto parent = old_parent.find(id);
        AtkObject* parent_object = nullptr;
        if (id == 0) {
            parent_object = model.application;
        } else if (parent != old_parent.end()) {
            const auto p = model.objects.find(parent->second);
            if (p != model.objects.end()) parent_object = p->second;
        }
        const gint place =
            id == 0 ? 0
                    : index_in(parent == old_parent.end() ? nullptr : old_node(parent->second), id);
        detach_object(object);
        if (parent_object)
            g_signal_emit_by_name(parent_object, "children-changed::remove", place, object);
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(object);
    }

    // New objects first (all of them, so that parents exist), then what changed.
    std::vector<std::uint32_t> added;
    for (const AccessNode& node : now.nodes) {
        if (model.objects.count(node.id)) continue;
        model.objects[node.id] = make_node_object(model, node.id, kind_of(node.role));
        added.push_back(node.id);
    }
    const AccessNode* focused_before = nullptr;
    const AccessNode* focused_now = nullptr;
    for (const AccessNode& node : now.nodes) {
        AtkObject* object = model.objects[node.id];
        const AtkObject* parent_before = atk_object_get_parent(object);
        AtkObject* parent = node.id == 0 ? model.application : model.objects[model.parent[node.id]];
        if (parent_before != parent) atk_object_set_parent(object, parent);
        set_properties(object, node);
        if (node.focused) focused_now = &node;
        const AccessNode* before = old_node(node.id);
        if (before && before->focused) focused_before = before;
        const bool is_new =
            !before || std::find(added.begin(), added.end(), node.id) != added.end();
        if (is_new) continue;
        notify_state(object, ATK_STATE_ENABLED, before->enabled, node.enabled);
        notify_state(object, ATK_STATE_SENSITIVE, before->enabled, node.enabled);
        notify_state(object, ATK_STATE_FOCUSABLE, before->focusable, node.focusable);
        notify_state(object, ATK_STATE_CHECKED, before->pressed, node.pressed);
        notify_state(object, ATK_STATE_PRESSED, before->pressed, node.pressed);
        const std::string text_before = readable_text(*before), text_now = readable_text(node);
        if (kind_of(node.role) == ObjectKind::Text || kind_of(node.role) == ObjectKind::Field)
            notify_text(object, text_before, text_now);
        if (node.live && text_before != text_now) announce(object, text_now);
    }
    for (const std::uint32_t id : added) {
        const AccessNode* node = model.find(id);
        AtkObject* object = model.objects[id];
        AtkObject* parent = id == 0 ? model.application : model.objects[model.parent[id]];
        const gint place = id == 0 ? 0 : index_in(model.find(model.parent[id]), id);
        g_signal_emit_by_name(parent, "children-changed::add", place, object);
        // A status line that appears is spoken at once.
        if (node->live) announce(object, readable_text(*node));
    }

    // A page change is told on the window, then where the focus is.
    AtkObject* window = model.objects.count(0) ? model.objects[0] : nullptr;
    const bool page_changed = !old || old->page_serial != now.page_serial;
    if (window && page_changed && old) announce(window, now.page_name);
    const bool focus_moved =
        (focused_before ? focused_before->id : 0) != (focused_now ? focused_now->id : 0) ||
        (focused_now && std::find(added.begin(), added.end(), focused_now->id) != added.end());
    if (focus_moved) {
        if (focused_before) {
            const auto still = model.objects.find(focused_before->id);
            if (still != model.objects.end())
                atk_object_notify_state_change(still->second, ATK_STATE_FOCUSED, FALSE);
        }
        if (focused_now)
            atk_object_notify_state_change(model.objects[focused_now->id], ATK_STATE_FOCUSED, TRUE);
    }
}

void release_objects(AtkModel& model) {
    for (auto& [id, object] : model.objects) {
        detach_object(object);
        g_object_unref(object);
    }
    model.objects.clear();
    model.tree.reset();
    model.index.clear();
    model.parent.clear();
}

}  // namespace accessibility::atk
