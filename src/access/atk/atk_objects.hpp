#pragma once
// The ATK objects that stand for the tree's nodes, and what they answer. All
// of it runs on the adapter's own GLib thread: the objects, the model they
// read and the signals they emit never meet another thread.
#include <atk/atk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "access/tree.hpp"

namespace accessibility::atk {

// What the objects answer from: the last tree handed over, and the objects
// made for its nodes. Lives on the adapter's thread.
struct AtkModel {
    std::shared_ptr<const AccessTree> tree;
    std::unordered_map<std::uint32_t, std::size_t> index;     // node id → place in tree->nodes
    std::unordered_map<std::uint32_t, std::uint32_t> parent;  // node id → its parent's id
    std::unordered_map<std::uint32_t, AtkObject*> objects;    // node id → its object (owned)
    AtkObject* application = nullptr;                         // the root of the program (owned)
    // A heading that holds the reader's focus after a page change while no
    // control has the keyboard's: it reads as focused to readers only.
    std::uint32_t reader_focus = 0;
    std::function<void(AccessAction)> post_action;
    std::string locale = "en";  // every object's answer to "which language?"

    const AccessNode* find(std::uint32_t id) const;
};

// Which GType (and so which interfaces) a node's object has.
enum class ObjectKind { Plain, Text, Action, Field, Window };
ObjectKind kind_of(AccessRole role);

// A new object (one reference) for node `id` of `model`, of the kind's type.
AtkObject* make_node_object(AtkModel& model, std::uint32_t id, ObjectKind kind);
// The program's root: its one child is the window (node 0).
AtkObject* make_application_object(AtkModel& model, const char* name);
ObjectKind object_kind(AtkObject* object);
// The object answers nothing more (its node is gone, or the adapter stops).
void detach_object(AtkObject* object);

// The text a reader gets of a node: a field's text (bullets for a
// password), or the name of a label.
std::string readable_text(const AccessNode& node);
AtkRole atk_role_of(const AccessNode& node);

// Makes the window's interface (and its signals) known before the bridge
// listens for them.
void register_types();

}  // namespace accessibility::atk
