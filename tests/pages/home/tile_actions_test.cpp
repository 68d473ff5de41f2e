// What the tiles' buttons do: each activation runs its action once, in the
// frame of the activation; the account tile only requests the menu page.
#include "pages/home/tile_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "pages/home/launcher_grid.hpp"
#include "pages/home/launcher_tile.hpp"
#include "support/headless_ui.hpp"
#include "ui/focus.hpp"

using pages::home::ExternalActions;
using pages::home::LAUNCHER_TILES;
using pages::home::run_tile_action;
using pages::home::show_launcher_grid;
using pages::home::TileAction;
using pages::home::TileTextures;

using app::LauncherApp;
using app::Screen;

using pages::frame::Navigation;
using pages::frame::PageTag;

using testing_support::HeadlessUi;
using ui::Role;

namespace {

// The grid with actions that only record what they were asked to do.
struct RecordingGrid {
    std::vector<std::string> calls;
    Navigation navigation;
    TileTextures textures;
    // Both callbacks capture this, so a RecordingGrid must stay where it was built: a copy would
    // still write to the calls of the first one.
    ExternalActions actions{
        [this](std::string_view file) { calls.push_back("launch " + std::string(file)); },
        [this] { calls.push_back("open web emulator"); },
    };
    void draw() { show_launcher_grid(textures, navigation, actions); }
};

struct ActionCase {
    const char* button;
    const char* call;  // recorded by the external actions; none for the account tile
};

// Primary button pressed in one frame and released over the button in the next.
void click(HeadlessUi& ui, RecordingGrid& grid, const char* button) {
    // The position comes from what an earlier frame recorded, so the grid must have been drawn at
    // least once before click() is called.
    const auto& w = ui.get(Role::Button, button);
    ui.move_mouse({(w.min.x + w.max.x) * 0.5f, (w.min.y + w.max.y) * 0.5f});
    // A frame with the mouse over the button but not pressed comes first, so that the press which
    // follows starts on the button.
    ui.frame([&] { grid.draw(); });
    ImGui::GetIO().MouseDown[0] = true;
    ui.frame([&] { grid.draw(); });
    // Lifts the button without drawing. The release takes effect in the next frame, which the
    // caller draws, so the caller can check the calls both before and after it.
    ImGui::GetIO().MouseDown[0] = false;
}

// Two activations per button show that the action can be repeated: the expected counts go from 0
// to 1 in the first round and from 1 to 2 in the second.
TEST(TileActions, EachActivationRunsTheActionOnceInItsOwnFrame) {
    const ActionCase cases[] = {
        {"Launch Zelquin Sync", "launch zelquin_sync_doreva.exe"},
        {"Launch ActiveWorlds", "launch aworld.exe"},
        {"Open Qorra2", "open web emulator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        HeadlessUi ui;
        RecordingGrid grid;
        ui.frame([&] { grid.draw(); });
        for (int activation = 1; activation <= 2; ++activation) {
            click(ui, grid, c.button);
            EXPECT_EQ(grid.calls.size(), std::size_t(activation - 1)) << "not before the release";
            ui.frame([&] { grid.draw(); });  // the release
            // Stops here on a wrong count, because back() on an empty vector is undefined.
            ASSERT_EQ(grid.calls.size(), std::size_t(activation));
            EXPECT_EQ(grid.calls.back(), c.call);
            EXPECT_TRUE(ui.get(Role::Button, c.button).enabled) << "never disabled";
        }
        ui.frame([&] { grid.draw(); });
        EXPECT_EQ(grid.calls.size(), 2u) << "nothing runs without an activation";
        EXPECT_FALSE(grid.navigation.requested().has_value()) << "the page stays";
    }
}

TEST(TileActions, TheFocusedButtonActivatesFromTheKeyboard) {
    HeadlessUi ui;
    RecordingGrid grid;
    ui.frame([&] { grid.draw(); });
    const ImGuiID target = ui.get(Role::Button, "Open Qorra2").id;
    ImGuiIO& io = ImGui::GetIO();
    // One key stroke takes two frames, one with the key down and one with it up, so that the next
    // stroke of the same key counts as a new press.
    const auto press = [&](int key) {
        io.KeysDown[key] = true;
        ui.frame([&] { grid.draw(); });
        io.KeysDown[key] = false;
        ui.frame([&] { grid.draw(); });
    };
    // Tabs until the wanted button has the focus. The limit of eight ends the loop if the focus
    // does not get there, and the assertion below then fails instead of the test hanging.
    for (int i = 0; i < 8 && ui::focused_id() != target; ++i) press(ui::TAB_KEY_INDEX);
    ASSERT_EQ(ui::focused_id(), target);
    press(ui::RETURN_KEY_INDEX);
    press(ui::SPACE_KEY_INDEX);
    EXPECT_EQ(grid.calls, (std::vector<std::string>{"open web emulator", "open web emulator"}));
}

TEST(TileActions, RunTileActionMapsEachActionToItsProgramOrPage) {
    std::vector<std::string> calls;
    const ExternalActions actions{
        [&](std::string_view file) { calls.push_back(std::string(file)); },
        [&] { calls.push_back("browser"); },
    };
    Navigation navigation;
    run_tile_action(TileAction::LaunchSync, navigation, actions);
    run_tile_action(TileAction::LaunchActiveWorlds, navigation, actions);
    run_tile_action(TileAction::OpenWebEmulator, navigation, actions);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"zelquin_sync_doreva.exe", "aworld.exe", "browser"}));
    EXPECT_FALSE(navigation.requested().has_value());

    // A pending change is replaced.
    navigation.go_to<pages::account::CreateAccountPage>();
    run_tile_action(TileAction::OpenAccountMenu, navigation, actions);
    EXPECT_TRUE(navigation.requested() == PageTag::of<pages::account::AccountMenuPage>());
    EXPECT_EQ(calls.size(), 3u);
}

TEST(TileActions, ManageAccountShowsTheMenuFromTheNextFrameOnly) {
    // Declared before app so that it is destroyed after it, and the application's textures are
    // released while the context still exists.
    HeadlessUi ui;
    LauncherApp app;
    ui.frame(app);
    ui.click(app, Role::Button, "Manage Account");
    // The frame of the activation still shows the whole launcher page.
    EXPECT_TRUE(app.screen.is<Screen::Launcher>());
    ASSERT_TRUE(app.next_screen.has_value());
    EXPECT_TRUE(app.next_screen->is<Screen::AccountMenu>());
    // The change waits in next_screen while the old page is drawn to its end, so the buttons are
    // still found in the frame just recorded.
    for (const auto& tile : LAUNCHER_TILES)
        EXPECT_NE(ui.find(Role::Button, tile.button_text), nullptr) << tile.button_text;

    // This frame takes over the pending screen before it draws, so it empties next_screen and
    // shows the menu in place of the tiles.
    ui.frame(app);
    EXPECT_TRUE(app.screen.is<Screen::AccountMenu>());
    EXPECT_FALSE(app.next_screen.has_value());
    EXPECT_NE(ui.find(Role::Label, "Account Management"), nullptr);
    for (const auto& tile : LAUNCHER_TILES)
        EXPECT_EQ(ui.find(Role::Button, tile.button_text), nullptr) << tile.button_text;
}

}  // namespace
