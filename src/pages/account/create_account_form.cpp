/*
 * Draws the form from a list of fields and two callbacks, with its state held in the
 * CreateAccountForm passed in. The button is enabled only while both passwords match and no answer
 * is awaited. Submitting validates the texts, then a worker reports on the form's channel.
 */
#include "pages/account/create_account_form.hpp"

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

constexpr PageTitle kTitle{N_("Create Account"), N_("Join Zelquin Ruzevu to start playing!")};

bool submit_enabled(const CreateAccountForm& form) {
    return !form.username.empty() && !form.password.empty() &&
           form.password == form.confirm_password && !form.request.busy();
}

void submit(CreateAccountForm& form) {
    // Copied so that moving the texts into the worker leaves the typed fields as they are.
    std::string username = form.username;
    std::string password = form.password;
    if (!passes_credential_rules(form.request, username, password)) return;  // nothing is sent
    account_client::start_create_account_worker(form.request.start(), std::move(username),
                                                std::move(password));
}

}  // namespace

void show_create_account_header() {
    show_page_title(kTitle);
}

void show_create_account_form(CreateAccountForm& form, Navigation& navigation) {
    form.request.poll_outcomes();
    // The user name hint is split after \x93 because a hex escape takes in every hex digit that
    // follows: unsplit, it would read \x9315 and not fit a char.
    const std::array<FormField, 3> fields{{
        {N_("Username"), &form.username,
         N_("4\xE2\x80\x93"
            "15 letters, numbers, spaces"),
         false, false},
        {N_("Password"), &form.password, N_("4+ ASCII characters"), true, true},
        {N_("Confirm Password"), &form.confirm_password, N_("Re-enter your password"), true, false},
    }};
    // The one toggle sits on the Password row, yet show_password unmasks both password fields.
    show_account_form(fields, form.show_password,
                      {N_("Create Account"), ui::SUCCESS_GREEN,
                       [&] { return submit_enabled(form); }, [&] { submit(form); }},
                      form.request, navigation);
}

}  // namespace pages::account
