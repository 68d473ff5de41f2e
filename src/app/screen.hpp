#pragma once
// Which page is shown, and the state of the two account forms that the
// account pages carry. A form state lives inside the Screen value that holds
// it: replacing the screen destroys the form with its texts and channel ends.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "account_client/outcome_channel.hpp"

struct CreateAccountForm {
    CreateAccountForm() : CreateAccountForm(make_channel<AccountRequestOutcome>()) {}

    OutcomeSender outcome_sender;
    OutcomeReceiver outcome_receiver;
    std::string username;
    std::string password;
    std::string confirm_password;
    std::optional<AccountRequestOutcome> status;
    bool show_password = false;
    bool busy = false;

  private:
    explicit CreateAccountForm(std::pair<OutcomeSender, OutcomeReceiver> ends)
        : outcome_sender(std::move(ends.first)), outcome_receiver(std::move(ends.second)) {}
};

struct ChangePasswordForm {
    ChangePasswordForm() : ChangePasswordForm(make_channel<AccountRequestOutcome>()) {}

    OutcomeSender outcome_sender;
    OutcomeReceiver outcome_receiver;
    std::string username;
    std::string old_password;
    std::string new_password;
    std::string confirm_password;
    std::optional<AccountRequestOutcome> status;
    bool show_password = false;
    bool busy = false;

  private:
    explicit ChangePasswordForm(std::pair<OutcomeSender, OutcomeReceiver> ends)
        : outcome_sender(std::move(ends.first)), outcome_receiver(std::move(ends.second)) {}
};

struct Screen {
    struct Launcher {};
    struct AccountMenu {};
    struct CreateAccount {
        CreateAccountForm form;
    };
    struct ChangePassword {
        ChangePasswordForm form;
    };

    std::variant<Launcher, AccountMenu, CreateAccount, ChangePassword> page = Launcher{};

    template <class Page>
    bool is() const {
        return std::holds_alternative<Page>(page);
    }
};

// Write access to the pending page change: pages store the page they want
// shown next; the shell applies it at the start of the next frame.
using NextScreen = std::optional<Screen>;
