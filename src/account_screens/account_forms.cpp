#include "account_screens/account_forms.hpp"

#include <array>
#include <string>

#include "account_client/account_requests.hpp"
#include "account_screens/form_layout.hpp"
#include "credentials/credential_rules.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/repaint.hpp"

namespace {

// Takes every waiting outcome without blocking; the last one stays.
template <class Form>
void take_outcomes(Form& form) {
    for (;;) {
        Received<AccountRequestOutcome> received = form.outcome_receiver.try_receive();
        if (received.status != ReceiveStatus::Value) return;
        form.status = std::move(*received.value);
        form.busy = false;
        ui::request_repaint();  // show the new status at once
    }
}

// The first rule that the user name or the password breaks, if any.
std::optional<std::string_view> broken_rule(const std::string& username,
                                            const std::string& password) {
    if (auto message = validate_username(username)) return message;
    return validate_password(password);
}

template <class Form>
void report_broken_rule(Form& form, std::string_view message) {
    form.busy = false;
    form.status = AccountRequestOutcome{false, std::string(message)};
}

bool submit_enabled(const CreateAccountForm& form) {
    return !form.username.empty() && !form.password.empty() &&
           form.password == form.confirm_password && !form.busy;
}

bool submit_enabled(const ChangePasswordForm& form) {
    return !form.username.empty() && !form.old_password.empty() && !form.new_password.empty() &&
           form.new_password == form.confirm_password && !form.busy;
}

void submit(CreateAccountForm& form) {
    std::string username = form.username;
    std::string password = form.password;
    if (auto message = broken_rule(username, password)) {
        report_broken_rule(form, *message);
        return;  // nothing is sent
    }
    // Set before the start: a worker that cannot start reports its failure on
    // the channel at once, and the next frame's poll clears it again.
    form.busy = true;
    start_create_account_worker(form.outcome_sender, std::move(username), std::move(password));
}

void submit(ChangePasswordForm& form) {
    std::string username = form.username;
    std::string old_password = form.old_password;
    std::string new_password = form.new_password;
    // The old password is only checked by the server.
    if (auto message = broken_rule(username, new_password)) {
        report_broken_rule(form, *message);
        return;
    }
    form.busy = true;
    start_change_password_worker(form.outcome_sender, std::move(username), std::move(old_password),
                                 std::move(new_password));
}

// A submit consumes the keyboard's hold on the submit button: Enter or Space
// does nothing more until the player moves the focus with the keyboard again.
template <class Form>
void submit_once(Form& form) {
    ui::hide_focus_ring();
    submit(form);
}

}  // namespace

void poll_outcomes(CreateAccountForm& form) {
    take_outcomes(form);
}
void poll_outcomes(ChangePasswordForm& form) {
    take_outcomes(form);
}

void show_create_account_form(CreateAccountForm& form, NextScreen& next_screen) {
    ui::RegionWidth page(ImGui::GetContentRegionAvail().x);
    const std::array<FormField, 3> fields{{
        {"Username", &form.username,
         "4\xE2\x80\x93"
         "15 letters, numbers, spaces",
         false, false},
        {"Password", &form.password, "4+ ASCII characters", true, true},
        {"Confirm Password", &form.confirm_password, "Re-enter your password", true, false},
    }};
    form_fields(fields, form.show_password);
    if (form_buttons(next_screen, "Create Account", ui::SUCCESS_GREEN, submit_enabled(form)))
        submit_once(form);
    status_area(form.busy, form.status);
}

void show_change_password_form(ChangePasswordForm& form, NextScreen& next_screen) {
    ui::RegionWidth page(ImGui::GetContentRegionAvail().x);
    const std::array<FormField, 4> fields{{
        {"Username", &form.username, "Your username", false, false},
        {"Old Password", &form.old_password, "Current password", true, true},
        {"New Password", &form.new_password, "4+ ASCII characters", true, false},
        {"Confirm New Password", &form.confirm_password, "Re-enter new password", true, false},
    }};
    form_fields(fields, form.show_password);
    if (form_buttons(next_screen, "Change Password", ui::FAILURE_PINK, submit_enabled(form)))
        submit_once(form);
    status_area(form.busy, form.status);
}
