/*
 * Implements the ATK objects that readers query and the GObject types behind them. An object holds
 * little more than an id and a pointer to the model; its answers are looked up in the model's
 * current tree, so a new tree changes them without touching the object. Requests go the other way:
 * focus, click and edit calls are checked against the node and posted as actions, and nothing in
 * the tree is changed here. Once detached, an object has no model and gives empty or defunct
 * answers.
 */
#include "access/atk/atk_objects.hpp"

#include <glib-object.h>

#include <algorithm>
#include <string>

namespace accessibility::atk {
namespace {

// The parent instance must come first, as GObject casts between the two. GObject zero-fills this
// memory and runs no C++ constructor, so the fields must stay plain types; until the make
// functions set it, model is null, as if detached. The model is not owned.
struct NodeObject {
    AtkObject parent;
    AtkModel* model;  // null once detached
    std::uint32_t id;
    bool application;
};
struct NodeObjectClass {
    AtkObjectClass parent_class;
};

// An unchecked cast, valid only for instances of the types registered below. Interface pointers
// such as AtkText* point at the same instance, so they may be passed too.
NodeObject* self_of(gpointer object) {
    return reinterpret_cast<NodeObject*>(object);
}

// Null when the object is detached, is the application, or has an id that the current tree lacks.
// The application also carries id 0 and would otherwise be taken for the window. The pointer is
// good only while the model keeps this tree.
const AccessNode* node_of(gpointer object) {
    NodeObject* self = self_of(object);
    if (!self->model || self->application) return nullptr;
    return self->model->find(self->id);
}

AtkObject* object_for(AtkModel& model, std::uint32_t id) {
    const auto found = model.objects.find(id);
    return found == model.objects.end() ? nullptr : found->second;
}

// The action names its target by id, not by pointer. It is dropped silently when the object is
// detached or nobody takes actions.
void post(gpointer object, ActionKind kind, std::string text = {}) {
    NodeObject* self = self_of(object);
    if (!self->model || !self->model->post_action) return;
    self->model->post_action(AccessAction{self->id, kind, std::move(text)});
}

// ---- AtkObject

gint get_n_children(AtkObject* object) {
    NodeObject* self = self_of(object);
    if (!self->model) return 0;
    // The application is not a node of the tree: its only child is the window, counted once its
    // object exists.
    if (self->application) return object_for(*self->model, 0) ? 1 : 0;
    const AccessNode* node = node_of(object);
    return node ? static_cast<gint>(node->children.size()) : 0;
}

// The caller receives a reference of its own and must release it. An index out of range, or a
// child without an object, gives null.
AtkObject* ref_child(AtkObject* object, gint i) {
    NodeObject* self = self_of(object);
    if (!self->model || i < 0) return nullptr;
    AtkObject* child = nullptr;
    if (self->application) {
        if (i == 0) child = object_for(*self->model, 0);
    } else if (const AccessNode* node = node_of(object);
               node && static_cast<std::size_t>(i) < node->children.size()) {
        child = object_for(*self->model, node->children[static_cast<std::size_t>(i)]);
    }
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint get_index_in_parent(AtkObject* object) {
    NodeObject* self = self_of(object);
    if (!self->model || self->application) return -1;
    // The window's parent is the application, which is not in the tree, so the parent map cannot
    // answer for it.
    if (self->id == 0) return 0;
    const auto parent = self->model->parent.find(self->id);
    if (parent == self->model->parent.end()) return -1;
    const AccessNode* p = self->model->find(parent->second);
    if (!p) return -1;
    const auto at = std::find(p->children.begin(), p->children.end(), self->id);
    return at == p->children.end() ? -1 : static_cast<gint>(at - p->children.begin());
}

// The caller owns the returned set. The states told by apply_tree must agree with those computed
// here, or a reader that asks after an event gets a different answer.
AtkStateSet* ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    NodeObject* self = self_of(object);
    if (!self->model) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    // Must come before the lookup: node_of gives null for the application too, which would then be
    // reported as defunct.
    if (self->application) return states;
    const AccessNode* node = node_of(object);
    // apply_tree swaps the tree before it detaches objects, so for a moment an object can have a
    // model but no node.
    if (!node) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if (node->enabled) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (node->focusable) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    // A reader_focus of 0 means that no heading is held. Without the test on the id, the window,
    // whose id is 0, would look focused whenever that is so.
    if (node->focused || (node->id != 0 && node->id == self->model->reader_focus))
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    switch (node->role) {
        case AccessRole::Window:
            if (self->model->tree->window_active) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
            break;
        case AccessRole::ToggleButton:
            if (node->pressed) {
                atk_state_set_add_state(states, ATK_STATE_CHECKED);
                atk_state_set_add_state(states, ATK_STATE_PRESSED);
            }
            break;
        case AccessRole::TextField:
        case AccessRole::PasswordField:
            atk_state_set_add_state(states, ATK_STATE_EDITABLE);
            atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
            break;
        case AccessRole::Busy:
            atk_state_set_add_state(states, ATK_STATE_BUSY);
            break;
        default:
            break;
    }
    return states;
}

// Name and value are allocated copies, since the receiver frees the whole set with GLib. The
// result must be assigned back: appending to an empty list gives a new head.
AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    return g_slist_append(set, attribute);
}

AtkAttributeSet* get_attributes(AtkObject* object) {
    const AccessNode* node = node_of(object);
    AtkAttributeSet* set = nullptr;
    // Null is GLib's empty list, hence a valid set with no attributes.
    if (!node) return set;
    if (!node->placeholder.empty())
        set = add_attribute(set, "placeholder-text", node->placeholder.c_str());
    if (node->role == AccessRole::Heading) set = add_attribute(set, "level", "1");
    if (node->live) {
        set = add_attribute(set, "live", "polite");
        set = add_attribute(set, "container-live", "polite");
        set = add_attribute(set, "atomic", "true");
    }
    if (node->outcome != Outcome::None)
        set = add_attribute(set, "outcome",
                            node->outcome == Outcome::Success ? "success" : "failure");
    return set;
}

// POSIX style, as AT-SPI's GetLocale gives it ("pt_BR").
const gchar* get_object_locale(AtkObject* object) {
    NodeObject* self = self_of(object);
    // The string stays the model's property, so the caller must not free it; a detached object
    // gives an empty string rather than null.
    return self->model ? self->model->locale.c_str() : "";
}

// Runs for the base type only. The subtypes register no class initialiser and inherit these
// functions, as GObject copies the parent's class structure.
void node_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = get_n_children;
    atk->ref_child = ref_child;
    atk->get_index_in_parent = get_index_in_parent;
    atk->ref_state_set = ref_state_set;
    atk->get_attributes = get_attributes;
    atk->get_object_locale = get_object_locale;
}

// ---- AtkComponent

void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coords) {
    // Bounds are kept relative to the window. With x 30, a window at 100 and a parent at 20, the
    // answer is 130 for the screen, 10 for the parent and 30 for the window.
    const AccessNode* node = node_of(component);
    AccessRect r = node ? node->bounds : AccessRect{};
    const NodeObject* self = self_of(component);
    if (node && coords == ATK_XY_SCREEN) {
        r.x += static_cast<float>(self->model->tree->window_x);
        r.y += static_cast<float>(self->model->tree->window_y);
    } else if (node && coords == ATK_XY_PARENT) {
        // A node without a parent in the map, such as the window, keeps its window coordinates.
        const auto parent = self->model->parent.find(self->id);
        if (parent != self->model->parent.end())
            if (const AccessNode* p = self->model->find(parent->second)) {
                r.x -= p->bounds.x;
                r.y -= p->bounds.y;
            }
    }
    // The caller may pass null for values it does not want. The cast cuts the fraction off: 12.7
    // becomes 12.
    if (x) *x = static_cast<gint>(r.x);
    if (y) *y = static_cast<gint>(r.y);
    if (width) *width = static_cast<gint>(r.width);
    if (height) *height = static_cast<gint>(r.height);
}

// TRUE means that the request was posted, not that the focus has moved; readers hear of the move
// when a tree with the new focus is applied.
gboolean grab_focus(AtkComponent* component) {
    const AccessNode* node = node_of(component);
    if (!node || !node->focusable) return FALSE;
    post(component, ActionKind::Focus);
    return TRUE;
}

void component_init(gpointer iface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = get_extents;
    c->grab_focus = grab_focus;
}

// ---- AtkAction: "click", once per call

gint get_n_actions(AtkAction*) {
    return 1;
}
const gchar* get_action_name(AtkAction*, gint i) {
    return i == 0 ? "click" : nullptr;
}
gboolean do_action(AtkAction* action, gint i) {
    const AccessNode* node = node_of(action);
    if (i != 0 || !node || !node->enabled) return FALSE;
    // The kind is chosen from the node's role at the time of the call, as buttons and toggle
    // buttons share one object type.
    post(action, node->role == AccessRole::ToggleButton ? ActionKind::Toggle : ActionKind::Click);
    return TRUE;
}

void action_init(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->get_n_actions = get_n_actions;
    a->get_name = get_action_name;
    a->do_action = do_action;
}

// ---- AtkText over readable_text (offsets in characters)

gint char_count(const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

// Returns a new string that the caller frees. For "héllo" from 1 to 3 the result is "él": two
// characters, three bytes.
gchar* get_text(AtkText* object, gint start, gint end) {
    const AccessNode* node = node_of(object);
    const std::string text = node ? readable_text(*node) : std::string();
    const gint count = char_count(text);
    // A negative end means the end of the text. It is settled before start, because clamp needs a
    // range whose upper bound is not below 0; a start past the end then gives an empty string.
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, end);
    const char* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const char* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return g_strndup(from, static_cast<gsize>(to - from));
}

gint get_character_count(AtkText* object) {
    const AccessNode* node = node_of(object);
    return node ? char_count(readable_text(*node)) : 0;
}

gunichar get_character_at_offset(AtkText* object, gint offset) {
    const AccessNode* node = node_of(object);
    const std::string text = node ? readable_text(*node) : std::string();
    // The offset just past the last character is refused too: it would give the terminating zero,
    // not a character.
    if (offset < 0 || offset >= char_count(text)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

gint get_caret_offset(AtkText* object) {
    // Typing goes to the end of a field.
    const AccessNode* node = node_of(object);
    // Labels and headings offer text but no caret, which -1 tells.
    if (!node || node->role == AccessRole::Label || node->role == AccessRole::Heading) return -1;
    return char_count(readable_text(*node));
}

void text_init(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = get_text;
    t->get_character_count = get_character_count;
    t->get_character_at_offset = get_character_at_offset;
    t->get_caret_offset = get_caret_offset;
}

// ---- AtkEditableText: the window replaces the field's text, as if typed

void set_text_contents(AtkEditableText* object, const gchar* text) {
    // Null is taken as empty text, since a std::string cannot be built from a null pointer. There
    // is no test of the role, so this works for password fields as well.
    post(object, ActionKind::SetText, text ? text : "");
}

void insert_text(AtkEditableText* object, const gchar* text, gint length, gint* position) {
    const AccessNode* node = node_of(object);
    // A password's text never reaches this thread: it can only be replaced.
    if (!node || node->role != AccessRole::TextField || !text || !position) return;
    // A negative length means that the text ends at its zero byte; otherwise length counts bytes,
    // unlike the position, which counts characters.
    const std::string inserted =
        length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    const gint count = char_count(node->text);
    const gint at = std::clamp(*position, 0, count);
    // The character position becomes a byte offset for std::string: in "née" position 2 is byte 3,
    // so inserting "x" gives "néxe" and moves the caller's position to 3.
    const auto byte = static_cast<std::size_t>(g_utf8_offset_to_pointer(node->text.c_str(), at) -
                                               node->text.c_str());
    // The node is read-only here and SetText replaces the whole text, so the edit is made on a
    // copy that is sent complete.
    std::string updated = node->text;
    updated.insert(byte, inserted);
    *position = at + char_count(inserted);
    post(object, ActionKind::SetText, std::move(updated));
}

void delete_text(AtkEditableText* object, gint start, gint end) {
    const AccessNode* node = node_of(object);
    if (!node || node->role != AccessRole::TextField) return;
    const gint count = char_count(node->text);
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, end);
    const char* base = node->text.c_str();
    // Both ends are turned into bytes before erasing: in "héllo" characters 1 to 3 are bytes 1 to
    // 4, which leaves "hlo".
    const auto from = static_cast<std::size_t>(g_utf8_offset_to_pointer(base, start) - base);
    const auto to = static_cast<std::size_t>(g_utf8_offset_to_pointer(base, end) - base);
    std::string updated = node->text;
    updated.erase(from, to - from);
    post(object, ActionKind::SetText, std::move(updated));
}

void editable_init(gpointer iface, gpointer) {
    auto* e = static_cast<AtkEditableTextIface*>(iface);
    e->set_text_contents = set_text_contents;
    e->insert_text = insert_text;
    e->delete_text = delete_text;
}

// ---- the types: one per combination of interfaces, so that a reader is
// offered exactly the interfaces a node answers.

struct Types {
    GType base, plain, text, action, field, window;
};

// The name must be unique in the process, as GObject registers types by name. The sizes equal the
// base's because a subtype adds interfaces and no data.
GType subtype(GType base, const char* name,
              std::initializer_list<std::pair<GType, GInterfaceInitFunc>> ifaces) {
    const GType type = g_type_register_static_simple(base, name, sizeof(NodeObjectClass), nullptr,
                                                     sizeof(NodeObject), nullptr, GTypeFlags(0));
    for (const auto& [iface, init] : ifaces) {
        // GObject keeps its own copy of this structure, so a local is enough.
        const GInterfaceInfo info{init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &info);
    }
    return type;
}

const Types& types() {
    // A function-local static runs the registration once, on the first call; GObject refuses a
    // second type of the same name.
    static const Types t = [] {
        Types made{};
        made.base = g_type_register_static_simple(ATK_TYPE_OBJECT, "ZelquinAccessible",
                                                  sizeof(NodeObjectClass), node_class_init,
                                                  sizeof(NodeObject), nullptr, GTypeFlags(0));
        made.plain =
            subtype(made.base, "ZelquinAccessiblePlain", {{ATK_TYPE_COMPONENT, component_init}});
        made.text = subtype(made.base, "ZelquinAccessibleText",
                            {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_TEXT, text_init}});
        made.action =
            subtype(made.base, "ZelquinAccessibleAction",
                    {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_ACTION, action_init}});
        made.field = subtype(made.base, "ZelquinAccessibleField",
                             {{ATK_TYPE_COMPONENT, component_init},
                              {ATK_TYPE_TEXT, text_init},
                              {ATK_TYPE_EDITABLE_TEXT, editable_init}});
        // AtkWindow has signals only (activate, deactivate, ...).
        made.window = subtype(made.base, "ZelquinAccessibleWindow",
                              {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_WINDOW, nullptr}});
        return made;
    }();
    return t;
}

// The counterpart of object_kind; a new kind needs a case in both. If the two disagreed,
// apply_tree would drop and rebuild such an object with each tree.
GType type_of(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Text:
            return types().text;
        case ObjectKind::Action:
            return types().action;
        case ObjectKind::Field:
            return types().field;
        case ObjectKind::Window:
            return types().window;
        default:
            return types().plain;
    }
}

}  // namespace

// The index must have been built from this very tree, which index_tree sees to after a swap. The
// pointer looks into the tree and does not keep it alive.
const AccessNode* AtkModel::find(std::uint32_t id) const {
    if (!tree) return nullptr;
    const auto found = index.find(id);
    return found == index.end() ? nullptr : &tree->nodes[found->second];
}

// Decides whether an object survives a change of role: between TextField and PasswordField it
// stays, from Label to Button it is replaced. Roles not named here, Busy and Group among them,
// become Plain and offer no text interface.
ObjectKind kind_of(AccessRole role) {
    switch (role) {
        case AccessRole::Window:
            return ObjectKind::Window;
        case AccessRole::Heading:
        case AccessRole::Label:
            return ObjectKind::Text;
        case AccessRole::Button:
        case AccessRole::ToggleButton:
            return ObjectKind::Action;
        case AccessRole::TextField:
        case AccessRole::PasswordField:
            return ObjectKind::Field;
        default:
            return ObjectKind::Plain;
    }
}

// The one reference returned is kept in model.objects and released when the object is dropped.
// Parent, role and name are still unset; apply_tree fills them in. The model must outlive the
// object or detach it first.
AtkObject* make_node_object(AtkModel& model, std::uint32_t id, ObjectKind kind) {
    auto* object = static_cast<AtkObject*>(g_object_new(type_of(kind), nullptr));
    NodeObject* self = self_of(object);
    self->model = &model;
    self->id = id;
    self->application = false;
    return object;
}

AtkObject* make_application_object(AtkModel& model, const char* name) {
    auto* object = static_cast<AtkObject*>(g_object_new(types().base, nullptr));
    NodeObject* self = self_of(object);
    self->model = &model;
    self->id = 0;
    // This flag tells the application from the window, which has id 0 as well. Its role and name
    // are set here because set_properties runs only for nodes.
    self->application = true;
    atk_object_set_role(object, ATK_ROLE_APPLICATION);
    atk_object_set_name(object, name);
    return object;
}

ObjectKind object_kind(AtkObject* object) {
    const GType type = G_OBJECT_TYPE(object);
    if (type == types().text) return ObjectKind::Text;
    if (type == types().action) return ObjectKind::Action;
    if (type == types().field) return ObjectKind::Field;
    if (type == types().window) return ObjectKind::Window;
    // The application's base type ends here too, but it is not among the nodes' objects that
    // apply_tree compares.
    return ObjectKind::Plain;
}

// Readers may hold references after the model has let go, so the pointer is cleared rather than
// left to outlive the model. The lookups above test it for null.
void detach_object(AtkObject* object) {
    self_of(object)->model = nullptr;
}

void register_types() {
    types();
    // The interface's signals exist once its default vtable does; it is kept.
    g_type_default_interface_ref(ATK_TYPE_WINDOW);
}

std::string readable_text(const AccessNode& node) {
    switch (node.role) {
        case AccessRole::TextField:
            return node.text;
        case AccessRole::PasswordField: {
            std::string bullets;
            // One bullet for each unit of text_length: a length of 3 gives three characters in
            // nine bytes, so count, caret and change offsets work as for visible text.
            for (std::size_t i = 0; i < node.text_length; ++i) bullets += "\xE2\x80\xA2";
            return bullets;
        }
        default:
            return node.name;
    }
}

// The role can change while the object stays, for instance when a label becomes live;
// set_properties then sets it anew.
AtkRole atk_role_of(const AccessNode& node) {
    switch (node.role) {
        case AccessRole::Window:
            return ATK_ROLE_FRAME;
        case AccessRole::Heading:
            return ATK_ROLE_HEADING;
        case AccessRole::Group:
            // Readers name a panel they enter before the control in it
            // (a grouping they pass over in silence).
            return ATK_ROLE_PANEL;
        case AccessRole::Button:
            return ATK_ROLE_PUSH_BUTTON;
        case AccessRole::ToggleButton:
            return ATK_ROLE_TOGGLE_BUTTON;
        case AccessRole::TextField:
            return ATK_ROLE_ENTRY;
        case AccessRole::PasswordField:
            return ATK_ROLE_PASSWORD_TEXT;
        case AccessRole::Busy:
            // A line that tells of a request or its outcome is presented
            // unasked, as the desktop's notifications are.
            return ATK_ROLE_NOTIFICATION;
        case AccessRole::Label:
        default:
            return node.live ? ATK_ROLE_NOTIFICATION : ATK_ROLE_LABEL;
    }
}

}  // namespace accessibility::atk
