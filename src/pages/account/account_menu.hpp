#pragma once
// The account management page: two cards that open the forms, and "◀ Back".
#include "pages/frame/navigation.hpp"

namespace pages::account {

// "Account Management" and its subtitle.
void show_account_menu_header();

// Draws the menu in the account page frame and handles its buttons.
void show_account_menu(pages::frame::Navigation& navigation);

// The page as the application lists it: its header, and itself.
struct AccountMenuPage {
    static void show_header() { show_account_menu_header(); }
    static void draw(frame::Navigation& navigation) { show_account_menu(navigation); }
};

}  // namespace pages::account
