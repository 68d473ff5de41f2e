#pragma once
// Brings the ATK objects in line with a new tree and tells the readers what
// changed: children added and removed, names, descriptions, states, text
// (removed, then inserted), the status line's announcement, the focus, and a
// page change. Runs on the adapter's thread.
#include <memory>

#include "access/atk/atk_objects.hpp"

namespace accessibility::atk {

void apply_tree(AtkModel& model, std::shared_ptr<const AccessTree> tree);

// Drops every object (the adapter stops).
void release_objects(AtkModel& model);

}  // namespace accessibility::atk
