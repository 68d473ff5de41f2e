/*
 * Turns the difference between two trees into ATK property changes, child signals, state events
 * and announcements. apply_tree leads: it swaps the tree into the model and rebuilds the index,
 * drops objects, makes new ones, updates them all, tells the additions and ends with the window
 * and the focus. The objects answer queries from the model, so the new tree is in place before a
 * signal goes out. The old tree is held until the end, because its nodes are compared with the new
 * ones. Id 0 is the window, whose parent is the application object.
 */
#include "access/atk/atk_mirror.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/translate.hpp"

namespace accessibility::atk {
namespace {

// A description of the node's own wins over the outcome's word, so the two are not combined.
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

// Values are compared first because an ATK setter can notify listeners even when the string is
// equal. The getters give null until something was set, hence the null tests.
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

// ATK counts text in characters, not bytes: "é" takes two bytes and counts as one.
std::size_t utf8_count(std::string_view s) {
    return static_cast<std::size_t>(g_utf8_strlen(s.data(), static_cast<gssize>(s.size())));
}

// The text of `object` went from `before` to `now`: what was removed, then
// what was inserted, of the part that changed alone (a typed character is one
// character inserted at its place, as a reader expects of a field).
void notify_text(AtkObject* object, const std::string& before, const std::string& now) {
    if (before == now) return;
    const TextChange change = text_change(before, now);
    if (!change.removed.empty())
        g_signal_emit_by_name(object, "text-remove", static_cast<gint>(change.offset),
                              static_cast<gint>(utf8_count(change.removed)),
                              change.removed.c_str());
    if (!change.inserted.empty())
        g_signal_emit_by_name(object, "text-insert", static_cast<gint>(change.offset),
                              static_cast<gint>(utf8_count(change.inserted)),
                              change.inserted.c_str());
    // The caret of a field is always told at the end of its text, wherever the change was, which
    // is also what get_caret_offset answers.
    const AtkRole role = atk_object_get_role(object);
    if (role == ATK_ROLE_ENTRY || role == ATK_ROLE_PASSWORD_TEXT)
        g_signal_emit_by_name(object, "text-caret-moved", static_cast<gint>(utf8_count(now)));
}

// A line presented unasked: shown anew when it appears or its text changes.
bool is_notice(const AccessNode& node) {
    return node.live || node.role == AccessRole::Busy;
}

// ref_state_set already reports SHOWING for a node in the tree, so this event repeats a state that
// did not change; the event itself is what draws attention to the line.
void show_notice(AtkObject* object) {
    atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
}

void announce(AtkObject* object, const std::string& text) {
    if (!text.empty()) g_signal_emit_by_name(object, "announcement", text.c_str());
}

// Positions in the index count only for the tree they were built from, so both maps are rebuilt
// whenever model.tree is replaced. A node that no other lists as a child gets no parent entry.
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

// The heading of the tree, if it has one.
const AccessNode* heading_of(const AccessTree& tree) {
    for (const AccessNode& n : tree.nodes)
        if (n.role == AccessRole::Heading) return &n;
    return nullptr;
}

// The id may belong to an object that apply_tree has just dropped, such as a heading of the last
// page; it is then passed over.
void tell_focus(AtkModel& model, std::uint32_t id, bool focused) {
    const auto found = model.objects.find(id);
    if (found != model.objects.end())
        atk_object_notify_state_change(found->second, ATK_STATE_FOCUSED, focused);
}

// The window's activation, a page change and the focus, in the order a
// reader presents them: the window, the new page's heading, then the control
// that has the focus.
void tell_window_and_focus(AtkModel& model, AtkObject* window, const AccessTree* old,
                           const AccessNode* focused_before, const AccessNode* focused_now,
                           bool focused_is_new) {
    const AccessTree& now = *model.tree;
    // Without an old tree the window counts as inactive, so a first tree with an active window
    // tells the activation. It does not count as a page change below.
    const bool was_active = old && old->window_active;
    bool activated = false;
    if (window && was_active != now.window_active) {
        atk_object_notify_state_change(window, ATK_STATE_ACTIVE, now.window_active);
        g_signal_emit_by_name(window, now.window_active ? "activate" : "deactivate");
        activated = now.window_active;
    }

    const bool page_changed = old && old->page_serial != now.page_serial;
    if (window && page_changed) announce(window, now.page_name);
    const std::uint32_t before_id = focused_before ? focused_before->id : 0;
    const std::uint32_t now_id = focused_now ? focused_now->id : 0;
    // An object made anew under the same id has not told its focus yet, so it counts as a move
    // although the ids are equal.
    const bool focus_moved = before_id != now_id || focused_is_new;

    // The reader's focus on a heading ends when a control takes the focus,
    // when the heading goes, or with the next page.
    const std::uint32_t held = model.reader_focus;
    if (held != 0 && (page_changed || (focus_moved && focused_now) || !model.find(held))) {
        // Cleared before the event, since ref_state_set reads reader_focus and would still answer
        // FOCUSED to a query made in response.
        model.reader_focus = 0;
        tell_focus(model, held, false);
    }
    // A new page is read from its heading without the keyboard's focus moving.
    if (page_changed && now.window_active)
        if (const AccessNode* heading = heading_of(now)) {
            model.reader_focus = heading->id;
            tell_focus(model, heading->id, true);
        }

    // The old control loses the focus before the new one gains it: from 4 to 9, 4 is told false,
    // then 9 true. With an unchanged id only the gain is told.
    if (focus_moved && focused_before && before_id != now_id) tell_focus(model, before_id, false);
    // The control is told again after the window or the page it is in.
    if (focused_now && (focus_moved || activated || (page_changed && now.window_active)))
        tell_focus(model, now_id, true);
}

}  // namespace

// Finds the longest common start, then the longest common end of what is left. From "cat" to
// "cart" the head is 2 and the tail 1, so offset is 2, removed is empty and inserted is "r".
TextChange text_change(std::string_view before, std::string_view now) {
    // Common ends, in whole characters.
    std::size_t head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
    // True inside a multi-byte UTF-8 character. "é" (C3 A9) and "è" (C3 A8) share their first
    // byte, so head stops at 1 and must step back to 0, or half a character would be sent.
    const auto continues = [](std::string_view s, std::size_t at) {
        return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    };
    while (head > 0 && (continues(before, head) || continues(now, head))) --head;
    std::size_t tail = 0;
    // The tail may not reach into the head: from "aa" to "aaa" the head is 2, nothing of the old
    // text is left, and the tail stays 0. The step back afterwards tests one text only, as the
    // tail's bytes are equal in both.
    while (tail < before.size() - head && tail < now.size() - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    while (tail > 0 && continues(before, before.size() - tail)) --tail;
    TextChange change;
    change.offset = utf8_count(before.substr(0, head));
    change.removed = std::string(before.substr(head, before.size() - head - tail));
    change.inserted = std::string(now.substr(head, now.size() - head - tail));
    return change;
}

// The tree must not be null. The steps keep their order: removals need the old places, additions
// need all objects to exist, and focus events need objects that already have parents and
// properties.
void apply_tree(AtkModel& model, std::shared_ptr<const AccessTree> tree) {
    const std::shared_ptr<const AccessTree> old = std::move(model.tree);
    // Copied because index_tree clears both maps, while the removals below still need the old
    // parents and places.
    const auto old_index = model.index;
    const auto old_parent = model.parent;
    // With no old tree the old index is empty, so the null `old` is not dereferenced.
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
        // An object's interfaces are fixed by its GObject type. A label that becomes a button is
        // dropped here and made anew below under the same id; a label that becomes a heading keeps
        // its object, as both are Text. The ids are collected first because erasing inside this
        // loop would break its iteration.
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
            // The parent may have been dropped earlier in this loop; then no removal is told, as
            // there is no object to tell it on.
            const auto p = model.objects.find(parent->second);
            if (p != model.objects.end()) parent_object = p->second;
        }
        const gint place =
            id == 0 ? 0
                    : index_in(parent == old_parent.end() ? nullptr : old_node(parent->second), id);
        // Detached before the signals, so a query made in response finds a defunct object, not the
        // new node that may carry the same id. The model's reference goes last, as the signals
        // still need the object.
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
        // Also true for an object rebuilt under an old id: its former states were told on another
        // object, so comparing with them would mean nothing.
        const bool is_new =
            !before || std::find(added.begin(), added.end(), node.id) != added.end();
        if (is_new) continue;
        // These pairs must match ref_state_set: enabled stands for ENABLED and SENSITIVE, pressed
        // for CHECKED and PRESSED.
        notify_state(object, ATK_STATE_ENABLED, before->enabled, node.enabled);
        notify_state(object, ATK_STATE_SENSITIVE, before->enabled, node.enabled);
        notify_state(object, ATK_STATE_FOCUSABLE, before->focusable, node.focusable);
        notify_state(object, ATK_STATE_CHECKED, before->pressed, node.pressed);
        notify_state(object, ATK_STATE_PRESSED, before->pressed, node.pressed);
        const std::string text_before = readable_text(*before), text_now = readable_text(node);
        if (kind_of(node.role) == ObjectKind::Text || kind_of(node.role) == ObjectKind::Field)
            notify_text(object, text_before, text_now);
        if (node.live && text_before != text_now) announce(object, text_now);
        if (is_notice(node) && (text_before != text_now || node.name != before->name))
            show_notice(object);
    }
    // Additions are told only now, when the objects have their parents, names and roles, so a
    // reader that follows the signal finds them complete.
    for (const std::uint32_t id : added) {
        const AccessNode* node = model.find(id);
        AtkObject* object = model.objects[id];
        AtkObject* parent = id == 0 ? model.application : model.objects[model.parent[id]];
        const gint place = id == 0 ? 0 : index_in(model.find(model.parent[id]), id);
        g_signal_emit_by_name(parent, "children-changed::add", place, object);
        // A status line that appears is spoken at once.
        if (node->live) announce(object, readable_text(*node));
        if (is_notice(*node)) show_notice(object);
    }

    // Counted first, because operator[] would put a null object in the map.
    AtkObject* window = model.objects.count(0) ? model.objects[0] : nullptr;
    const bool focused_is_new =
        focused_now && std::find(added.begin(), added.end(), focused_now->id) != added.end();
    tell_window_and_focus(model, window, old.get(), focused_before, focused_now, focused_is_new);
}

// Sends the events without changing the model; with no tree, an inactive window or no window
// object it does nothing.
void retell_activation(AtkModel& model) {
    if (!model.tree || !model.tree->window_active || !model.objects.count(0)) return;
    AtkObject* window = model.objects[0];
    atk_object_notify_state_change(window, ATK_STATE_ACTIVE, TRUE);
    g_signal_emit_by_name(window, "activate");
    for (const AccessNode& node : model.tree->nodes)
        if (node.focused) tell_focus(model, node.id, true);
}

// Detached before the reference is dropped, because others may still hold the object; it then
// answers as defunct instead of reaching into the model. No removal is signalled.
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
