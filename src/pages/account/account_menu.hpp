#pragma once
// The account management page: two cards that open the forms, and "◀ Back".
#include "pages/frame/navigation.hpp"

namespace account_screens {

// "Account Management" and its subtitle.
void show_account_menu_header();

// Draws the menu in the account page frame and handles its buttons.
void show_account_menu(page_chrome::Navigation& navigation);

}  // namespace account_screens
