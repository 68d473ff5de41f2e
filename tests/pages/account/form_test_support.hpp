#pragma once
// Helpers of the account page tests: reaching the forms, typing into their
// fields as a player does, and reading their state.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

#include "account_client/endpoint.hpp"
#include "app/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "ui/focus.hpp"
#include "ui/widget_record.hpp"

namespace form_test {

using testing_support::HeadlessUi;
using ui::Role;

inline constexpr std::string_view kBack = "\xE2\x97\x80 Back";
inline constexpr std::string_view kConnecting = "Connecting to server...";
inline constexpr std::string_view kUsernameHint =
    "4\xE2\x80\x93"
    "15 letters, numbers, spaces";

// A headless UI that starts without keyboard focus: the focus ring is kept
// outside the toolkit's context and would otherwise carry a focused field
// over from an earlier UI in the same test.
class TestUi : public HeadlessUi {
  public:
    explicit TestUi(ImVec2 display = {650.f, 680.f}) : HeadlessUi(display) { ui::set_focus(0); }
};

inline pages::account::CreateAccountForm& create_form(app::LauncherApp& app) {
    return std::get<app::Screen::CreateAccount>(app.screen.page).form;
}
inline pages::account::ChangePasswordForm& change_form(app::LauncherApp& app) {
    return std::get<app::Screen::ChangePassword>(app.screen.page).form;
}

// Makes the page current and draws one frame of it.
inline void show(HeadlessUi& ui, app::LauncherApp& app, app::Screen screen) {
    app.next_screen = std::move(screen);
    ui.frame(app);
}

// Clicks the field with this hint and types the text into it.
inline void type_into(HeadlessUi& ui, app::LauncherApp& app, std::string_view hint,
                      std::string_view text) {
    ui.click(app, Role::TextField, hint);
    ui.type_text(app, text);
}

inline bool has_label(const HeadlessUi& ui, std::string_view text) {
    return ui.find(Role::Label, text) != nullptr;
}

// Draws frames until `done` holds (a short pause between frames); false
// when it still does not hold after `bound`.
template <class Done>
bool frames_until(HeadlessUi& ui, app::LauncherApp& app, Done done,
                  std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        ui.frame(app);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Points every request started during its lifetime at a test server.
class EndpointOverride {
  public:
    explicit EndpointOverride(account_client::AccountEndpoint endpoint) {
        account_client::set_account_endpoint_for_testing(std::move(endpoint));
    }
    ~EndpointOverride() { account_client::set_account_endpoint_for_testing(std::nullopt); }
    EndpointOverride(const EndpointOverride&) = delete;
    EndpointOverride& operator=(const EndpointOverride&) = delete;
};

}  // namespace form_test
