/*
 * Maps one node to the values a UI Automation client reads from it. The node's role decides its
 * control type, its value text and which patterns it claims; node_property gathers these answers,
 * together with the plain flags, into a VARIANT. It works through two switches: the first serves
 * the root and the other nodes alike, the second only nodes that have no window of their own.
 * Nothing is kept between calls.
 */
#include "access/uia/node_properties.hpp"

#include "access/uia/variant_values.hpp"
#include "i18n/translate.hpp"

namespace accessibility::uia {

namespace {

bool is_field(const AccessNode& node) {
    return node.role == AccessRole::TextField || node.role == AccessRole::PasswordField;
}

}  // namespace

CONTROLTYPEID control_type(const AccessNode& node) {
    switch (node.role) {
        case AccessRole::Window:
            return kWindowControl;
        case AccessRole::Group:
            return kGroupControl;
        case AccessRole::Button:
        case AccessRole::ToggleButton:
            return kButtonControl;  // with the Toggle pattern
        case AccessRole::TextField:
        case AccessRole::PasswordField:
            return kEditControl;
        // A heading is text with a heading level. "Connecting to server..."
        // is text too: a progress bar would need a value (RangeValue), and
        // the wait has none.
        case AccessRole::Heading:
        case AccessRole::Label:
        case AccessRole::Busy:
            return kTextControl;
    }
    // Each role has returned above; this answers a value outside the enum.
    return kTextControl;
}

// Password bullets are counted from `text_length`, since `text` is empty there: a length of 3
// gives three bullets. Roles that are not fields give an empty string.
std::string value_text(const AccessNode& node) {
    if (node.role == AccessRole::PasswordField) {
        std::string bullets;
        for (std::size_t i = 0; i < node.text_length; ++i) bullets += "\u2022";
        return bullets;
    }
    return node.role == AccessRole::TextField ? node.text : std::string();
}

// The first source that has something wins: a field's hint, then the description, then the
// outcome. A node with a description therefore never reports its outcome here.
std::string help_text(const AccessNode& node) {
    if (is_field(node) && !node.placeholder.empty()) return node.placeholder;
    if (!node.description.empty()) return node.description;
    switch (node.outcome) {
        case Outcome::Success:
            return i18n::tr("Success (the green status line)");
        case Outcome::Failure:
            return i18n::tr("Failure (the pink status line)");
        case Outcome::None:
            break;
    }
    return {};
}

// VariantInit overwrites `value` without freeing it, so the caller must not pass a VARIANT that
// still owns a string. On return the caller owns whatever string was put in it.
void node_property(const AccessNode& node, const std::string& page_name, PROPERTYID property,
                   VARIANT* value) {
    VariantInit(value);
    const bool root = node.role == AccessRole::Window;
    switch (property) {
        case UIA_NamePropertyId:
            *value = variant_string(node.name);
            return;
        case UIA_ControlTypePropertyId:
            *value = variant_int(control_type(node));
            return;
        // The root gives the page name instead of its own help_text; its description is reached
        // through the full description only.
        case UIA_HelpTextPropertyId:
            *value = variant_string(root ? page_name : help_text(node));
            return;
        case UIA_FullDescriptionPropertyId:
            // Without a description the value stays VT_EMPTY, which differs from answering with an
            // empty string.
            if (!node.description.empty()) *value = variant_string(node.description);
            return;
        case UIA_AutomationIdPropertyId:
            if (!root) *value = variant_string(std::to_string(node.id));
            return;
        case UIA_HeadingLevelPropertyId:
            if (node.role == AccessRole::Heading) *value = variant_int(kHeadingLevel1);
            return;
        case UIA_LiveSettingPropertyId:
            if (node.live) *value = variant_int(kLivePolite);
            return;
        case UIA_ValueValuePropertyId:
            if (is_field(node)) *value = variant_string(value_text(node));
            return;
        case UIA_ValueIsReadOnlyPropertyId:
            // Also false for a disabled field: SetValue turns that case down with
            // kElementNotEnabled instead.
            if (is_field(node)) *value = variant_bool(false);
            return;
        case UIA_ToggleToggleStatePropertyId:
            if (node.role == AccessRole::ToggleButton)
                *value = variant_int(node.pressed ? static_cast<int>(ToggleState::On)
                                                  : static_cast<int>(ToggleState::Off));
            return;
        case UIA_IsPasswordPropertyId:
            *value = variant_bool(node.role == AccessRole::PasswordField);
            return;
        // The three pattern flags must agree with NodeProvider::offers; if they differed, a client
        // would be told of a pattern that GetPatternProvider then answers with null.
        case UIA_IsInvokePatternAvailablePropertyId:
            *value = variant_bool(node.role == AccessRole::Button);
            return;
        case UIA_IsValuePatternAvailablePropertyId:
            *value = variant_bool(is_field(node));
            return;
        case UIA_IsTogglePatternAvailablePropertyId:
            *value = variant_bool(node.role == AccessRole::ToggleButton);
            return;
        default:
            break;
    }
    // The window's own state (enabled, focus, process) comes from its host.
    if (root) return;
    // Keep properties that the host window must answer for the root in this second switch; moved
    // to the first, they would replace the host's answer.
    switch (property) {
        case UIA_IsEnabledPropertyId:
            *value = variant_bool(node.enabled);
            return;
        case UIA_HasKeyboardFocusPropertyId:
            *value = variant_bool(node.focused);
            return;
        case UIA_IsKeyboardFocusablePropertyId:
            *value = variant_bool(node.focusable);
            return;
        // Decoration never enters the tree: every node is read.
        case UIA_IsControlElementPropertyId:
        case UIA_IsContentElementPropertyId:
            *value = variant_bool(true);
            return;
        case UIA_IsOffscreenPropertyId:
            *value = variant_bool(false);
            return;
        default:
            return;
    }
}

}  // namespace accessibility::uia
