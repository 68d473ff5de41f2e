/*
 * Runs one frame of the form: finished outcomes are taken in first, then the fields and two
 * callbacks go to show_account_form. That function calls back to learn whether the button is
 * enabled and to submit. A submit checks copies of the input and starts a worker, whose answer
 * comes back through the request's channel at a later frame's poll.
 */
#include "pages/account/change_password_form.hpp"

#include <array>
#include <string>

#include "account_client/account_requests.hpp"
#include "i18n/translate.hpp"
#include "pages/account/form_layout.hpp"
#include "pages/frame/page_chrome.hpp"
#include "ui/colours.hpp"

using pages::frame::Navigation;
using pages::frame::PageTitle;
using pages::frame::show_page_title;

namespace pages::account {
namespace {

constexpr PageTitle kTitle{N_("Change Password"), N_("Update your account password")};

bool submit_enabled(const ChangePasswordForm& form) {
    // The confirmation is only compared here and is not sent; busy() keeps a second request from
    // starting while one is awaited.
    return !form.username.empty() && !form.old_password.empty() && !form.new_password.empty() &&
           form.new_password == form.confirm_password && !form.request.busy();
}

void submit(ChangePasswordForm& form) {
    std::string username = form.username;
    std::string old_password = form.old_password;
    std::string new_password = form.new_password;
    // The old password is only checked by the server.
    if (!passes_credential_rules(form.request, username, new_password)) return;
    // start() marks the request busy before the status area is drawn, so the spinner shows in the
    // frame of the click.
    account_client::start_change_password_worker(form.request.start(), std::move(username),
                                                 std::move(old_password), std::move(new_password));
}

}  // namespace

void show_change_password_header() {
    show_page_title(kTitle);
}

void show_change_password_form(ChangePasswordForm& form, Navigation& navigation) {
    form.request.poll_outcomes();
    const std::array<FormField, 4> fields{{
        {N_("Username"), &form.username, N_("Your username"), false, false},
        {N_("Old Password"), &form.old_password, N_("Current password"), true, true},
        {N_("New Password"), &form.new_password, N_("4+ ASCII characters"), true, false},
        {N_("Confirm New Password"), &form.confirm_password, N_("Re-enter new password"), true,
         false},
    }};
    show_account_form(fields, form.show_password,
                      {N_("Change Password"), ui::FAILURE_PINK,
                       [&] { return submit_enabled(form); }, [&] { submit(form); }},
                      form.request, navigation);
}

}  // namespace pages::account
