// A screen reader's actions, applied in a frame as the window applies them:
// each acts as the same input from a player would, once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "pages/frame/navigation.hpp"
#include "pages/home/launcher_grid.hpp"
#include "pages/home/tile_texture.hpp"
#include "support/headless_ui.hpp"
#include "tree_reading.hpp"
#include "ui/focus.hpp"

namespace {

using accessibility::AccessAction;
using accessibility::AccessNode;
using accessibility::AccessRole;
using accessibility::ActionKind;
using testing_support::HeadlessUi;
using tree_reading::named;
using tree_reading::tree_of_last_frame;

constexpr const char* kUsernameHint =
    "4\xE2\x80\x93"
    "15 letters, numbers, spaces";

class ReaderActions : public ::testing::Test {
  protected:
    ReaderActions() { ui::set_focus(0); }

    // The node's id as the reader knows it from the last frame's tree.
    std::uint32_t id_of(AccessRole role, std::string_view name) {
        const accessibility::AccessTree tree = tree_of_last_frame();
        const AccessNode* node = named(tree, role, name);
        EXPECT_NE(node, nullptr) << name;
        return node ? node->id : 0;
    }
    void act(AccessRole role, std::string_view name, ActionKind kind, std::string text = {}) {
        const std::uint32_t id = id_of(role, name);
        ui.reader_action(app,
                         accessibility::to_reader_action(AccessAction{id, kind, std::move(text)}));
        ui.frames(app, 2);
    }
    void open_create_form() {
        app.next_screen.emplace().page.emplace<app::Screen::CreateAccount>();
        ui.frames(app, 2);
    }
    pages::account::CreateAccountForm& form() {
        return std::get<app::Screen::CreateAccount>(app.screen.page).form;
    }

    HeadlessUi ui;
    app::LauncherApp app;
};

// A tile's button started by a reader runs its action once, like a click.
TEST_F(ReaderActions, ClickOnATileButtonRunsItsActionOnce) {
    std::vector<std::string> launched;
    int opened = 0;
    const pages::home::ExternalActions external{
        [&](std::string_view file) { launched.emplace_back(file); }, [&] { ++opened; }};
    pages::home::TileTextures textures;
    pages::frame::Navigation navigation;
    const auto draw = [&] { pages::home::show_launcher_grid(textures, navigation, external); };
    ui.frame(draw);
    const auto tree = tree_of_last_frame();
    const AccessNode* sync = named(tree, AccessRole::Button, "Launch Zelquin Sync");
    const AccessNode* qorra = named(tree, AccessRole::Button, "Open Qorra2");
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(qorra, nullptr);
    ui.reader_action(draw, {sync->id, ui::ReaderAction::Kind::Click, {}});
    for (int i = 0; i < 4; ++i) ui.frame(draw);
    EXPECT_EQ(launched, std::vector<std::string>{"zelquin_sync_doreva.exe"});
    ui.reader_action(draw, {qorra->id, ui::ReaderAction::Kind::Click, {}});
    for (int i = 0; i < 4; ++i) ui.frame(draw);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(launched.size(), 1u);
}

// The launcher, the menu and a form, reached by the reader's clicks alone.
TEST_F(ReaderActions, PagesAreReachedByClicksAlone) {
    ui.frames(app, 2);
    act(AccessRole::Button, "Manage Account", ActionKind::Click);
    EXPECT_TRUE(app.screen.is<app::Screen::AccountMenu>());
    act(AccessRole::Button, "Change Password", ActionKind::Click);
    EXPECT_TRUE(app.screen.is<app::Screen::ChangePassword>());
    act(AccessRole::Button, "Back", ActionKind::Click);
    EXPECT_TRUE(app.screen.is<app::Screen::Launcher>());
}

// Set text puts the text in as typed (never trimmed), also into the field
// being edited, and typing goes on from it; the submit button follows.
TEST_F(ReaderActions, SetTextFillsFieldsAndTheSubmitButtonFollows) {
    open_create_form();
    ui.click(app, ui::Role::TextField, kUsernameHint);
    ui.type_text(app, "abc");
    act(AccessRole::TextField, "Username", ActionKind::SetText, "  Zed Ruz  ");
    EXPECT_EQ(form().username, "  Zed Ruz  ");
    ui.type_text(app, "x");
    ui.frames(app, 2);
    EXPECT_EQ(form().username, "  Zed Ruz  x");

    EXPECT_FALSE(named(tree_of_last_frame(), AccessRole::Button, "Create Account")->enabled);
    act(AccessRole::PasswordField, "Password", ActionKind::SetText, "pass word");
    EXPECT_FALSE(named(tree_of_last_frame(), AccessRole::Button, "Create Account")->enabled);
    act(AccessRole::PasswordField, "Confirm Password", ActionKind::SetText, "pass word");
    EXPECT_EQ(form().password, "pass word");
    EXPECT_TRUE(named(tree_of_last_frame(), AccessRole::Button, "Create Account")->enabled);
    act(AccessRole::PasswordField, "Confirm Password", ActionKind::SetText, "");
    EXPECT_FALSE(named(tree_of_last_frame(), AccessRole::Button, "Create Account")->enabled);
}

// A click on the disabled submit button does nothing; an action on a
// control that is no longer drawn is dropped.
TEST_F(ReaderActions, ActionsOnDisabledOrVanishedControlsDoNothing) {
    open_create_form();
    act(AccessRole::Button, "Create Account", ActionKind::Click);
    EXPECT_FALSE(form().request.busy());
    EXPECT_FALSE(form().request.status().has_value());

    const std::uint32_t username = id_of(AccessRole::TextField, "Username");
    act(AccessRole::Button, "Back", ActionKind::Click);
    ASSERT_TRUE(app.screen.is<app::Screen::Launcher>());
    ui.reader_action(app, {username, ui::ReaderAction::Kind::SetText, "late"});
    ui.frames(app, 2);
    open_create_form();
    EXPECT_EQ(form().username, "");
}

// Focus moves the keyboard focus there: the tree marks it, and typing goes there.
TEST_F(ReaderActions, FocusMovesTheKeyboardFocus) {
    open_create_form();
    act(AccessRole::PasswordField, "Confirm Password", ActionKind::Focus);
    const auto tree = tree_of_last_frame();
    EXPECT_TRUE(named(tree, AccessRole::PasswordField, "Confirm Password")->focused);
    EXPECT_FALSE(named(tree, AccessRole::TextField, "Username")->focused);
    ui.type_text(app, "abcd");
    ui.frames(app, 2);
    EXPECT_EQ(form().confirm_password, "abcd");
    EXPECT_EQ(form().username, "");

    act(AccessRole::Button, "Back", ActionKind::Focus);
    EXPECT_TRUE(named(tree_of_last_frame(), AccessRole::Button, "Back")->focused);
    EXPECT_TRUE(app.screen.is<app::Screen::CreateAccount>());  // focused, not clicked
}

TEST_F(ReaderActions, ToggleAndClickFlipTheShowToggleOnce) {
    open_create_form();
    act(AccessRole::ToggleButton, "Show", ActionKind::Toggle);
    EXPECT_TRUE(form().show_password);
    EXPECT_TRUE(named(tree_of_last_frame(), AccessRole::ToggleButton, "Hide")->pressed);
    act(AccessRole::ToggleButton, "Hide", ActionKind::Click);
    EXPECT_FALSE(form().show_password);
}

}  // namespace
