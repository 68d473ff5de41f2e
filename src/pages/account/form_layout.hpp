#pragma once
// What both account forms are drawn from: the labelled text fields with the
// one Show/Hide toggle, the "◀ Back" and submit row, and the status area, all
// inside the account page frame.
#include <imgui.h>

#include <functional>
#include <span>
#include <string>

#include "pages/account/account_request.hpp"
#include "pages/frame/navigation.hpp"

namespace pages::account {

struct FormField {
    // Texts in English, marked for the catalogs; shown translated.
    const char* label;  // drawn above the field; the English text is the field's id on the page
    std::string* text;
    const char* hint;
    bool password;     // masked unless the passwords are shown
    bool show_toggle;  // the Show/Hide toggle sits right of this field's label
};

struct FormSubmit {
    const char* text;
    ImU32 fill;
    // Asked after the fields are drawn, so that this frame's typing counts.
    std::function<bool()> enabled;
    // Runs in the frame the enabled button is activated, before the status
    // area is drawn, so that its outcome shows in that same frame.
    std::function<void()> action;
};

// Draws one frame of a form: the fields top to bottom (10 points after each
// but the last, 20 after the last), "◀ Back" and the submit button, then the
// spinner line while the request is busy or else its status in green or pink.
void show_account_form(std::span<const FormField> fields, bool& show_password,
                       const FormSubmit& submit, const AccountRequest& request,
                       pages::frame::Navigation& navigation);

}  // namespace pages::account
