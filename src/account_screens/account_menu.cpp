/*
 * Draws two buttons and the back button; a press only stores a newly built page in `next_screen`.
 */
#include "account_screens/account_menu.hpp"

#include "shell/page_widgets.hpp"
#include "ui/widgets.hpp"

// Placeholder until the account pages land.
void show_account_menu(NextScreen& next_screen) {
    if (ui::button("Create Account")) next_screen = Screen{Screen::CreateAccount{}};
    if (ui::button("Change Password")) next_screen = Screen{Screen::ChangePassword{}};
    back_button(next_screen);
}
