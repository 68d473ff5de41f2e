#pragma once
// The change-password page: its state, its header, its fields and its layout.
#include <string>

#include "pages/account/account_request.hpp"
#include "pages/frame/navigation.hpp"

namespace pages::account {

// Made new, with an empty channel, each time the page is opened; destroyed
// with everything typed into it when the page is left.
struct ChangePasswordForm {
    AccountRequest request;
    std::string username;
    std::string old_password;
    std::string new_password;
    std::string confirm_password;
    bool show_password = false;
};

// "Change Password" and its subtitle.
void show_change_password_header();

// Takes the outcomes that arrived for the form's request, then draws the form
// in the account page frame and handles its controls.
void show_change_password_form(ChangePasswordForm& form, pages::frame::Navigation& navigation);

// The page as the application lists it: its header, and itself drawn with
// the form it carries.
struct ChangePasswordPage {
    ChangePasswordForm form;

    static void show_header() { show_change_password_header(); }
    void draw(frame::Navigation& navigation) { show_change_password_form(form, navigation); }
};

}  // namespace pages::account
