#pragma once
// Which page is shown: the one list of the pages. Each page type names
// itself (`id`, what other pages ask for it by), draws its header
// (`show_header`) and draws itself (`draw`); a form state lives inside the
// page that carries it, so replacing the screen destroys the form with its
// texts and channel ends. A new page is a new type in its page folder, its
// name in PageId, and one entry here.
#include <cstddef>
#include <utility>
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

    // In PageId's order (checked below).
    using Pages = std::variant<Launcher, AccountMenu, CreateAccount, ChangePassword>;

    Pages page = Launcher{};

    template <class Alternative>
    bool is() const {
        return std::holds_alternative<Alternative>(page);
    }
};

namespace screen_detail {
template <std::size_t... I>
constexpr bool ids_in_order(std::index_sequence<I...>) {
    return ((static_cast<std::size_t>(std::variant_alternative_t<I, Screen::Pages>::id) == I) &&
            ...);
}
}  // namespace screen_detail

static_assert(
    screen_detail::ids_in_order(std::make_index_sequence<std::variant_size_v<Screen::Pages>>{}),
    "every page is listed once, in PageId's order");

}  // namespace app
