#include "account_screens/account_forms.hpp"

#include "shell/page_widgets.hpp"

// Placeholders until the account pages land.
void poll_outcomes(CreateAccountForm&) {}
void poll_outcomes(ChangePasswordForm&) {}
void show_create_account_form(CreateAccountForm&, NextScreen& next_screen) {
    back_button(next_screen);
}
void show_change_password_form(ChangePasswordForm&, NextScreen& next_screen) {
    back_button(next_screen);
}
