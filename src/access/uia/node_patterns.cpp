// The control patterns of NodeProvider: Invoke for buttons, Value for the
// text and password fields, Toggle for the show/hide toggle. Each action is
// posted once to the window thread, which applies it in its next frame as it
// would the same input from a player; nothing here waits for it.
#include <algorithm>

#include "access/uia/node_properties.hpp"
#include "access/uia/node_provider.hpp"
#include "access/uia/variant_values.hpp"
#include "platform/wide_text_windows.hpp"

namespace accessibility::uia {

HRESULT NodeProvider::act(ActionKind kind, std::initializer_list<AccessRole> roles,
                          std::string text) {
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;
    if (std::find(roles.begin(), roles.end(), node->role) == roles.end())
        return kInvalidOperation;  // the node changed role under the reader
    if (!node->enabled) return kElementNotEnabled;
    return context_->post(AccessAction{id_, kind, std::move(text)}) ? S_OK : kElementNotAvailable;
}

HRESULT NodeProvider::Invoke() {
    return act(ActionKind::Click, {AccessRole::Button});
}

HRESULT NodeProvider::SetValue(LPCWSTR value) {
    if (!value) return E_INVALIDARG;
    // The text as given, spaces and all: the form's rules apply on submit.
    return act(ActionKind::SetText, {AccessRole::TextField, AccessRole::PasswordField},
               platform::utf8_from_wide(value));
}

HRESULT NodeProvider::get_Value(BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;
    *value = bstr_from_utf8(value_text(*node));
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT NodeProvider::get_IsReadOnly(BOOL* read_only) {
    if (!read_only) return E_POINTER;
    *read_only = FALSE;
    const auto tree = context_->tree();
    return tree && tree->find(id_) ? S_OK : kElementNotAvailable;
}

HRESULT NodeProvider::Toggle() {
    return act(ActionKind::Toggle, {AccessRole::ToggleButton});
}

HRESULT NodeProvider::get_ToggleState(ToggleState* state) {
    if (!state) return E_POINTER;
    *state = ToggleState::Off;
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;
    *state = node->pressed ? ToggleState::On : ToggleState::Off;
    return S_OK;
}

}  // namespace accessibility::uia
