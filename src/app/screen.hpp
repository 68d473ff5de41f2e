#pragma once
// Which page is shown. A form state lives inside the Screen value that holds
// it: replacing the screen destroys the form with its texts and channel ends.
#include <variant>

#include "pages/account/change_password_form.hpp"
#include "pages/account/create_account_form.hpp"

namespace app {

struct Screen {
    struct Launcher {};
    struct AccountMenu {};
    struct CreateAccount {
        account_screens::CreateAccountForm form;
    };
    struct ChangePassword {
        account_screens::ChangePasswordForm form;
    };

    std::variant<Launcher, AccountMenu, CreateAccount, ChangePassword> page = Launcher{};

    template <class Alternative>
    bool is() const {
        return std::holds_alternative<Alternative>(page);
    }
};

}  // namespace app
