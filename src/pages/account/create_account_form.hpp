#pragma once
// The create-account page: its state, its header, its fields and its layout.
#include <string>

#include "pages/account/account_request.hpp"
#include "pages/frame/navigation.hpp"

namespace pages::account {

// Made new, with an empty channel, each time the page is opened; destroyed
// with everything typed into it when the page is left.
struct CreateAccountForm {
    AccountRequest request;
    std::string username;
    std::string password;
    std::string confirm_password;
    bool show_password = false;
};

// "Create Account" and its subtitle.
void show_create_account_header();

// Takes the outcomes that arrived for the form's request, then draws the form
// in the account page frame and handles its controls.
void show_create_account_form(CreateAccountForm& form, pages::frame::Navigation& navigation);

// The page as the application lists it: its header, and itself drawn with
// the form it carries.
struct CreateAccountPage {
    CreateAccountForm form;

    static void show_header() { show_create_account_header(); }
    void draw(frame::Navigation& navigation) { show_create_account_form(form, navigation); }
};

}  // namespace pages::account
