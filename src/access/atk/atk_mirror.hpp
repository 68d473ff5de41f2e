#pragma once
// Brings the ATK objects in line with a new tree and tells the readers what
// changed: children added and removed, names, descriptions, states, text
// (removed, then inserted), the status line's announcement, the focus, and a
// page change. Runs on the adapter's thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "access/atk/atk_objects.hpp"

namespace accessibility::atk {

// What changed between two texts: at `offset` (in characters), `removed`
// gave way to `inserted`; the common start and end are left out, in whole
// characters.
struct TextChange {
    std::size_t offset = 0;
    std::string removed, inserted;
};
TextChange text_change(std::string_view before, std::string_view now);

void apply_tree(AtkModel& model, std::shared_ptr<const AccessTree> tree);

// Tells the window's activation (and the focus in it) again when the window
// is active: at start-up the bridge learns which events readers listen to
// only after it is up, and drops what came before.
void retell_activation(AtkModel& model);

// Drops every object (the adapter stops).
void release_objects(AtkModel& model);

}  // namespace accessibility::atk
