#pragma once
// What UI Automation learns of one node: its control type, and the value of
// each property a reader asks for. Pure functions of the node (and, for the
// root, of the tree's page), so that every provider answers alike.
#include <string>

#include "access/tree.hpp"
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

CONTROLTYPEID control_type(const AccessNode& node);

// The Value pattern's text: what is typed in a text field; for a password
// field one bullet per character, never the text itself.
std::string value_text(const AccessNode& node);

// What a reader gives as the control's help: a field's hint; a tile's or a
// card's description; and for the status line whether the success (green) or
// the failure (pink) line is shown, so that the outcome is not told by colour
// alone.
std::string help_text(const AccessNode& node);

// Fills `value` for the properties this provider answers itself; leaves it
// VT_EMPTY for the others (UI Automation then asks the host or uses its
// default). `page_name` is the current page's, given as the window's help.
void node_property(const AccessNode& node, const std::string& page_name, PROPERTYID property,
                   VARIANT* value);

}  // namespace accessibility::uia
