#pragma once
// The pieces both account forms are drawn from: the labelled text fields with
// the one Show/Hide toggle, the Back and submit row, and the status area.
#include <imgui.h>

#include <optional>
#include <span>
#include <string>

#include "account_client/outcome.hpp"
#include "app/screen.hpp"

struct FormField {
    const char* label;  // drawn above the field; also the field's id on the page
    std::string* text;
    const char* hint;
    bool password;     // masked unless the passwords are shown
    bool show_toggle;  // the Show/Hide toggle sits right of this field's label
};

// The fields top to bottom: 10 points after each but the last, 20 after the last.
void form_fields(std::span<const FormField> fields, bool& show_password);

// "◀ Back", then the submit button; true when the enabled submit button was activated.
bool form_buttons(NextScreen& next_screen, const char* submit_text, ImU32 submit_fill,
                  bool submit_enabled);

// The spinner line while busy, otherwise the status message in green or pink.
void status_area(bool busy, const std::optional<AccountRequestOutcome>& status);
