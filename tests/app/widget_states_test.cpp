// How widgets look and answer in each state, drawn headless through the real
// pages: button text per state, the Show/Hide toggle, selectable labels and
// the clipboard, and which keys may activate what after a pointer click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "pages/home/launcher_grid.hpp"
#include "support/headless_ui.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"

using pages::home::ExternalActions;
using pages::home::show_launcher_grid;
using pages::home::TileTextures;

using app::LauncherApp;
using app::Screen;

using pages::frame::Navigation;

using testing_support::HeadlessUi;
using ui::Role;
using ui::WidgetInfo;

namespace {

constexpr std::string_view kBack = "\xE2\x97\x80 Back";
constexpr ImU32 kGray60 = ui::rgb(60, 60, 60);
constexpr ImU32 kBlack = ui::rgb(0, 0, 0);
constexpr ImU32 kSelectionText = ui::rgb(0, 83, 125);

ImVec2 centre(const WidgetInfo& w) {
    return {(w.min.x + w.max.x) / 2, (w.min.y + w.max.y) / 2};
}

// A fresh UI showing `screen`, its layout settled, the pointer outside.
struct Page {
    HeadlessUi ui;
    LauncherApp app;
    explicit Page(Screen screen) {
        ui::reset_focus();
        app.next_screen = std::move(screen);
        ui.frames(app, 3);
    }
    const WidgetInfo& get(Role role, std::string_view label) { return ui.get(role, label); }
    void hover(Role role, std::string_view label) {
        ui.move_mouse(centre(get(role, label)));
        ui.frame(app);
    }
    void press(int button = 0) {
        ImGui::GetIO().MouseDown[button] = true;
        ui.frame(app);
    }
    void release(int button = 0) {
        ImGui::GetIO().MouseDown[button] = false;
        ui.frame(app);
    }
    void click(Role role, std::string_view label, int button = 0) {
        hover(role, label);
        press(button);
        release(button);
    }
    void ctrl_key(int key_index) {
        ImGui::GetIO().KeyCtrl = true;
        ui.press_key(app, key_index);
        ImGui::GetIO().KeyCtrl = false;
    }
};

constexpr int kKeyC = 6;  // SDL scancode of C

TEST(ButtonLooks, ThemeTextIsGray60AtRestAndBlackWhileHoveredOrPressed) {
    Page page(Screen{Screen::AccountMenu{}});
    EXPECT_EQ(page.get(Role::Button, kBack).text_colour, kGray60) << "at rest";
    page.hover(Role::Button, kBack);
    EXPECT_TRUE(page.get(Role::Button, kBack).hovered);
    EXPECT_EQ(page.get(Role::Button, kBack).text_colour, kBlack) << "hovered";
    page.press();
    EXPECT_TRUE(page.get(Role::Button, kBack).pressed);
    EXPECT_EQ(page.get(Role::Button, kBack).text_colour, kBlack) << "pressed";
}

TEST(ButtonLooks, ColouredButtonsKeepTheirWhiteTextInEveryState) {
    Page page(Screen{Screen::Launcher{}});
    const char* button = "Launch Zelquin Sync";
    EXPECT_EQ(page.get(Role::Button, button).text_colour, ui::WHITE);
    page.hover(Role::Button, button);
    EXPECT_EQ(page.get(Role::Button, button).text_colour, ui::WHITE);
    page.press();
    EXPECT_TRUE(page.get(Role::Button, button).pressed);
    EXPECT_EQ(page.get(Role::Button, button).text_colour, ui::WHITE);
}

TEST(ToggleLooks, RestHoveredPressedAndOnEachHaveTheirLook) {
    Page page(Screen{Screen::CreateAccount{}});
    const WidgetInfo& rest = page.get(Role::Toggle, "Show");
    EXPECT_FALSE(rest.checked);
    EXPECT_EQ(rest.text_colour, kGray60);
    page.hover(Role::Toggle, "Show");
    EXPECT_TRUE(page.get(Role::Toggle, "Show").hovered);
    EXPECT_EQ(page.get(Role::Toggle, "Show").text_colour, kBlack);
    page.press();
    EXPECT_TRUE(page.get(Role::Toggle, "Show").pressed);
    EXPECT_EQ(page.get(Role::Toggle, "Show").text_colour, kBlack);
    page.release();
    page.ui.move_mouse({5, 5});
    page.ui.frame(page.app);
    const WidgetInfo& on = page.get(Role::Toggle, "Hide");
    EXPECT_TRUE(on.checked);
    EXPECT_EQ(on.text_colour, kSelectionText) << "on: the selection's text colour";
}

TEST(SelectableLabel, RestHoveredAndSelectedLooks) {
    Page page(Screen{Screen::Launcher{}});
    const char* subtitle = "Original experience";
    EXPECT_FALSE(page.get(Role::Label, subtitle).hovered);
    EXPECT_FALSE(page.get(Role::Label, subtitle).checked);
    EXPECT_EQ(page.get(Role::Label, subtitle).text_colour, ui::rgb(110, 110, 110));
    page.hover(Role::Label, subtitle);
    EXPECT_TRUE(page.get(Role::Label, subtitle).hovered);
    page.press();
    page.release();
    EXPECT_TRUE(page.get(Role::Label, subtitle).checked);
    EXPECT_EQ(page.get(Role::Label, subtitle).text_colour, kSelectionText);
    // A click elsewhere ends the selection.
    page.click(Role::Label, "Login with Handheld");
    EXPECT_FALSE(page.get(Role::Label, subtitle).checked);
    EXPECT_EQ(page.get(Role::Label, subtitle).text_colour, ui::rgb(110, 110, 110));
}

TEST(SelectableLabel, ALeftClickSelectsButNeverTouchesTheClipboard) {
    Page page(Screen{Screen::Launcher{}});
    ImGui::SetClipboardText("copied password");
    page.click(Role::Label, "Original experience");
    EXPECT_STREQ(ImGui::GetClipboardText(), "copied password");
    page.ctrl_key(kKeyC);
    EXPECT_STREQ(ImGui::GetClipboardText(), "Original experience") << "Ctrl+C copies";
}

TEST(SelectableLabel, ARightClickSelectsAndCopies) {
    Page page(Screen{Screen::Launcher{}});
    ImGui::SetClipboardText("copied password");
    page.click(Role::Label, "Create account or change password", 1);
    EXPECT_STREQ(ImGui::GetClipboardText(), "Create account or change password");
    EXPECT_TRUE(page.get(Role::Label, "Create account or change password").checked);
}

TEST(SelectableLabel, HeaderAndFieldLabelsAreNeitherSelectedNorCopied) {
    Page page(Screen{Screen::CreateAccount{}});
    ImGui::SetClipboardText("kept");
    for (const char* text : {"Create Account", "Username"}) {
        page.click(Role::Label, text, 1);
        page.ctrl_key(kKeyC);
        EXPECT_FALSE(page.get(Role::Label, text).checked) << text;
    }
    EXPECT_STREQ(ImGui::GetClipboardText(), "kept");
}

// The launcher grid with actions that only count.
struct CountingGrid {
    std::vector<std::string> calls;
    Navigation navigation;
    TileTextures textures;
    ExternalActions actions{
        [this](std::string_view file) { calls.push_back(std::string(file)); },
        [this] { calls.push_back("web emulator"); },
    };
    void draw() { show_launcher_grid(textures, navigation, actions); }
};

TEST(KeyboardActivation, AfterAPointerClickEnterAndSpaceActivateNothing) {
    ui::reset_focus();
    HeadlessUi ui;
    CountingGrid grid;
    const auto frame = [&] { ui.frame([&] { grid.draw(); }); };
    const auto key = [&](int index, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeysDown[index] = true;
        frame();
        io.KeysDown[index] = false;
        io.KeyShift = false;
        frame();
    };
    frame();
    const WidgetInfo& sync = ui.get(Role::Button, "Launch Zelquin Sync");
    ui.move_mouse(centre(sync));
    frame();
    ImGui::GetIO().MouseDown[0] = true;
    frame();
    ImGui::GetIO().MouseDown[0] = false;
    frame();
    ASSERT_EQ(grid.calls.size(), 1u);
    EXPECT_FALSE(ui::focus_ring_visible());
    key(ui::SPACE_KEY_INDEX);
    key(ui::RETURN_KEY_INDEX);
    key(ui::KEYPAD_ENTER_KEY_INDEX);
    EXPECT_EQ(grid.calls.size(), 1u) << "no key reaches a button without the focus ring";

    // Once the keyboard moves the focus, the ring shows and the keys work.
    key(ui::TAB_KEY_INDEX);
    key(ui::TAB_KEY_INDEX, true);
    EXPECT_TRUE(ui::focus_ring_visible());
    key(ui::SPACE_KEY_INDEX);
    key(ui::RETURN_KEY_INDEX);
    EXPECT_EQ(grid.calls,
              (std::vector<std::string>{"zelquin_sync_doreva.exe", "zelquin_sync_doreva.exe",
                                        "zelquin_sync_doreva.exe"}));
}

TEST(KeyboardActivation, ClickingEmptySpaceTakesTheFocusOffATextField) {
    Page page(Screen{Screen::CreateAccount{}});
    auto& form = std::get<Screen::CreateAccount>(page.app.screen.page).form;
    const std::string hint =
        "4\xE2\x80\x93"
        "15 letters, numbers, spaces";
    page.click(Role::TextField, hint);
    page.ui.type_text(page.app, "ab");
    ASSERT_EQ(form.username, "ab");
    page.ui.move_mouse({600.f, 650.f});  // inside the card, below everything
    page.ui.frame(page.app);
    page.press();
    page.release();
    page.ui.type_text(page.app, "c");
    page.ui.frame(page.app);
    EXPECT_EQ(form.username, "ab") << "typing after the click reaches no field";
    EXPECT_EQ(ui::focused_id(), 0u);
}

TEST(KeyboardActivation, AfterASubmitEnterSubmitsNothingMore) {
    Page page(Screen{Screen::CreateAccount{}});
    auto& form = std::get<Screen::CreateAccount>(page.app.screen.page).form;
    // A user name that breaks a rule: a submit shows its message and sends nothing.
    form.username = "abc";
    form.password = form.confirm_password = "secret";
    page.ui.frame(page.app);
    const ImGuiID submit = page.get(Role::Button, "Create Account").id;
    for (int i = 0; i < 12 && ui::focused_id() != submit; ++i)
        page.ui.press_key(page.app, ui::TAB_KEY_INDEX);
    ASSERT_EQ(ui::focused_id(), submit);
    page.ui.press_key(page.app, ui::RETURN_KEY_INDEX);
    ASSERT_TRUE(form.request.status().has_value());
    EXPECT_EQ(form.request.status()->message, "Username must be 4-15 characters");

    // Input that would now fail on the password instead: a second submit
    // would change the message.
    form.username = "player";
    form.password = form.confirm_password = "abc";
    page.ui.press_key(page.app, ui::RETURN_KEY_INDEX);
    page.ui.press_key(page.app, ui::SPACE_KEY_INDEX);
    EXPECT_EQ(form.request.status()->message, "Username must be 4-15 characters");

    // Moving the focus with the keyboard shows the ring again, and Enter works.
    page.ui.press_key(page.app, ui::TAB_KEY_INDEX, true);
    page.ui.press_key(page.app, ui::TAB_KEY_INDEX);
    ASSERT_EQ(ui::focused_id(), submit);
    page.ui.press_key(page.app, ui::RETURN_KEY_INDEX);
    EXPECT_EQ(form.request.status()->message, "Password must be 4+ characters");
}

}  // namespace
