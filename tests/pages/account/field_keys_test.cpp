// The form's text fields under the player's keys: Escape keeps what was
// typed, Tab never stops on a disabled button, and a field tells whether it is
// hovered or has the keyboard focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form_test_support.hpp"
#include "ui/focus.hpp"

using app::LauncherApp;
using app::Screen;

using namespace form_test;

namespace {

constexpr int kEscape = 41;  // SDL scancode, the window's key index

ImVec2 centre(const ui::WidgetInfo& w) {
    return {(w.min.x + w.max.x) / 2, (w.min.y + w.max.y) / 2};
}

struct EscapeCase {
    const char* name;
    Screen (*make)();
    std::string_view hint;
    const char* before;  // what the field held before the player clicked it
    std::string* (*bound)(LauncherApp&);
};

TEST(FieldKeys, EscapeEndsTypingAndKeepsTheText) {
    const EscapeCase cases[] = {
        {"empty user name", [] { return Screen{Screen::CreateAccount{}}; }, kUsernameHint, "",
         [](LauncherApp& a) { return &create_form(a).username; }},
        {"password with text", [] { return Screen{Screen::CreateAccount{}}; },
         "4+ ASCII characters", "abc", [](LauncherApp& a) { return &create_form(a).password; }},
        {"old password", [] { return Screen{Screen::ChangePassword{}}; }, "Current password", "old",
         [](LauncherApp& a) { return &change_form(a).old_password; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, c.make());
        *c.bound(app) = c.before;
        ui.frame(app);
        type_into(ui, app, c.hint, "Zel 9");
        const std::string typed = std::string(c.before) + "Zel 9";
        ASSERT_EQ(*c.bound(app), typed);
        ASSERT_TRUE(ui.get(Role::TextField, c.hint).focused);

        ui.press_key(app, kEscape);
        ui.frame(app);
        EXPECT_EQ(*c.bound(app), typed) << "Escape changed the field";
        EXPECT_EQ(ui.get(Role::TextField, c.hint).text, typed);
        EXPECT_FALSE(ui.get(Role::TextField, c.hint).focused) << "Escape ends the typing";

        // Typing now reaches no field; a click on the field goes on at its end
        // (half a second later, so that the two clicks are no double click).
        ui.type_text(app, "x");
        EXPECT_EQ(*c.bound(app), typed);
        ui.frames(app, 30);
        type_into(ui, app, c.hint, "!");
        EXPECT_EQ(*c.bound(app), typed + "!");
        ui.press_key(app, kEscape);
        ui.press_key(app, kEscape);
        EXPECT_EQ(*c.bound(app), typed + "!");
    }
}

// The ids Tab visits, pressed `presses` times from no focus.
std::vector<ImGuiID> tab_stops(TestUi& ui, LauncherApp& app, int presses) {
    std::vector<ImGuiID> stops;
    for (int i = 0; i < presses; ++i) {
        ui.press_key(app, ui::TAB_KEY_INDEX);
        stops.push_back(ui::focused_id());
    }
    return stops;
}

TEST(FieldKeys, TabSkipsTheSubmitButtonWhileItIsDisabled) {
    struct Case {
        const char* name;
        bool filled;
    };
    for (const Case c : {Case{"empty form", false}, Case{"filled form", true}}) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, Screen{Screen::CreateAccount{}});
        if (c.filled) {
            create_form(app).username = "player";
            create_form(app).password = create_form(app).confirm_password = "secret";
        }
        ui.frames(app, 2);
        const auto& submit = ui.get(Role::Button, "Create Account");
        ASSERT_EQ(submit.enabled, c.filled);
        const ImGuiID submit_id = submit.id;
        // Two full rounds of the form's controls: three fields, the toggle,
        // Back and the submit button.
        const auto stops = tab_stops(ui, app, 12);
        for (std::size_t i = 0; i < stops.size(); ++i)
            EXPECT_NE(stops[i], 0u) << "Tab " << i + 1 << " left the focus nowhere";
        const bool submit_visited = std::find(stops.begin(), stops.end(), submit_id) != stops.end();
        EXPECT_EQ(submit_visited, c.filled);
        // Each press moves the focus on.
        for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_NE(stops[i], stops[i - 1]);
    }
}

TEST(FieldKeys, FieldIsHoveredOrFocusedOnlyWhileThePlayerMakesItSo) {
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::CreateAccount{}});
    ui.frames(app, 2);
    const auto state = [&](std::string_view hint) {
        const auto& f = ui.get(Role::TextField, hint);
        return std::pair{f.hovered, f.focused};
    };
    using State = std::pair<bool, bool>;  // hovered, focused
    EXPECT_EQ(state(kUsernameHint), (State{false, false})) << "at rest";

    ui.move_mouse(centre(ui.get(Role::TextField, kUsernameHint)));
    ui.frame(app);
    EXPECT_EQ(state(kUsernameHint), (State{true, false})) << "hovered";

    ui.move_mouse({600.f, 650.f});
    ui.frame(app);
    ui.press_key(app, ui::TAB_KEY_INDEX);
    ui.frame(app);
    EXPECT_EQ(state(kUsernameHint), (State{false, true})) << "focused by Tab";
    EXPECT_EQ(state("4+ ASCII characters"), (State{false, false}));

    ui.press_key(app, ui::TAB_KEY_INDEX);  // to the Show toggle beside "Password"
    ui.frame(app);
    EXPECT_EQ(state(kUsernameHint), (State{false, false})) << "Tab moved on";
    EXPECT_EQ(state("4+ ASCII characters"), (State{false, false}));
    ui.press_key(app, ui::TAB_KEY_INDEX);
    ui.frame(app);
    EXPECT_EQ(state("4+ ASCII characters"), (State{false, true}));
}

}  // namespace
