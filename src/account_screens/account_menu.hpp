#pragma once
#include "app/screen.hpp"

// The account management menu: two cards that open the forms, and "◀ Back".
void show_account_menu(NextScreen& next_screen);
