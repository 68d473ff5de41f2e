#pragma once
// Which page is shown: the one list of the pages. Each page type draws its
// header (`show_header`) and itself (`draw`); other pages ask for it by its
// type (pages/frame/navigation.hpp). A form state lives inside the page that
// carries it, so replacing the screen destroys the form with its texts and
// channel ends. A new page is a new type in its page folder and one entry
// here.
#include <variant>

#include "pages/account/account_menu.hpp"
#include "pages/account/change_password_form.hpp"
#include "pages/account/create_account_form.hpp"
#include "pages/home/launcher_grid.hpp"

namespace app {

struct Screen {
    using Launcher = pages::home::LauncherPage;
    using AccountMenu = pages::account::AccountMenuPage;
    using CreateAccount = pages::account::CreateAccountPage;
    using ChangePassword = pages::account::ChangePasswordPage;

    // The pages; the first is the one shown at start.
    using Pages = std::variant<Launcher, AccountMenu, CreateAccount, ChangePassword>;

    Pages page = Launcher{};

    template <class Alternative>
    bool is() const {
        return std::holds_alternative<Alternative>(page);
    }
};

}  // namespace app
