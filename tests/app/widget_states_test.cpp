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
#include "ui/repaint.hpp"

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

// The bytes E2 97 80 are U+25C0 in UTF-8. Widgets are found by their exact label, so this must
// match the button's text byte for byte.
constexpr std::string_view kBack = "\xE2\x97\x80 Back";
constexpr ImU32 kGray60 = ui::rgb(60, 60, 60);
constexpr ImU32 kBlack = ui::rgb(0, 0, 0);
constexpr ImU32 kSelectionText = ui::rgb(0, 83, 125);

ImVec2 centre(const WidgetInfo& w) {
    return {(w.min.x + w.max.x) / 2, (w.min.y + w.max.y) / 2};
}

// A fresh UI showing `screen`, its layout settled, the pointer outside.
struct Page {
    // Declared before the app, so it is built first and destroyed last.
    HeadlessUi ui;
    LauncherApp app;
    // The focus state lives outside this struct and would carry over from the page before, so it
    // is reset first. The screen goes in through next_screen and the frames that follow make it
    // the current one.
    explicit Page(Screen screen) {
        ui::reset_focus();
        app.next_screen = std::move(screen);
        ui.frames(app, 3);
    }
    // Hands back a reference. The tests read it before they draw again, and copy the WidgetInfo
    // when they need its rectangle over later frames.
    const WidgetInfo& get(Role role, std::string_view label) { return ui.get(role, label); }
    // Moving the pointer alone changes nothing in the records: the frame drawn here lets the
    // widget notice it.
    void hover(Role role, std::string_view label) {
        ui.move_mouse(centre(get(role, label)));
        ui.frame(app);
    }
    // Leaves the button down after its one frame, so a test can look at the pressed state or drag;
    // release ends it.
    void press(int button = 0) {
        ImGui::GetIO().MouseDown[button] = true;
        ui.frame(app);
    }
    void release(int button = 0) {
        ImGui::GetIO().MouseDown[button] = false;
        ui.frame(app);
    }
    // Takes three frames: pointer over the widget, button down, button up. The press therefore
    // meets a widget that already knows it is hovered.
    void click(Role role, std::string_view label, int button = 0) {
        hover(role, label);
        press(button);
        release(button);
    }
    // Ctrl is let go again afterwards, or every later key and click of the test would count as a
    // Ctrl chord.
    void ctrl_key(int key_index) {
        ImGui::GetIO().KeyCtrl = true;
        ui.press_key(app, key_index);
        ImGui::GetIO().KeyCtrl = false;
    }
};

constexpr int kKeyC = 6;  // SDL scancode of C

TEST(ButtonLooks, ThemeTextIsGray60AtRestAndBlackWhileHoveredOrPressed) {
    Page page(Screen{Screen::AccountMenu{}});
    // The button is looked up again after each step, since its colour and flags belong to the
    // frame last drawn.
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
    // The same steps as in the test above, but here the hovered and pressed states must not turn
    // the text black.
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
    // The release is what switches the toggle on, and with that its label turns from Show to Hide,
    // so the next lookup uses the new text.
    page.release();
    // The pointer leaves the toggle first; otherwise the hovered look could stand in for the
    // colour of the on state.
    page.ui.move_mouse({5, 5});
    page.ui.frame(page.app);
    const WidgetInfo& on = page.get(Role::Toggle, "Hide");
    EXPECT_TRUE(on.checked);
    EXPECT_EQ(on.text_colour, kSelectionText) << "on: the selection's text colour";
}

// A drag with the primary button over a label, from `from` to `to`.
void drag(Page& page, ImVec2 from, ImVec2 to) {
    // Five frames in all: arrive, press, halfway, end, release. The pointer has its own frame at
    // the start, so the press lands exactly on `from`.
    page.ui.move_mouse(from);
    page.ui.frame(page.app);
    page.press();
    // A stop halfway makes the drag pass through a middle position: from x 100 to x 200 it is seen
    // at 150.
    page.ui.move_mouse({(from.x + to.x) / 2, (from.y + to.y) / 2});
    page.ui.frame(page.app);
    page.ui.move_mouse(to);
    page.ui.frame(page.app);
    page.release();
}
// Half a point inside the edge, so the pointer is still on the label yet before the middle of its
// first character: with min.x 20 it is 20.5.
ImVec2 left_end(const WidgetInfo& w) {
    return {w.min.x + 0.5f, centre(w).y};
}
// 40 points beyond the label, where a drag that began on it must still select up to the last
// character.
ImVec2 past_right_end(const WidgetInfo& w) {
    return {w.max.x + 40.f, centre(w).y};
}
// Copies the text into a string, so a result kept by a test does not change when the clipboard is
// set again.
std::string clipboard() {
    return ImGui::GetClipboardText();
}

constexpr int kKeyInsert = 73;  // SDL scancode of Insert
constexpr int kKeyEscape = 41;
// Serves both as the lookup label and as the expected text. The tests below also count on it
// having two words, the last being "experience".
constexpr const char* kSubtitle = "Original experience";

TEST(SelectableLabel, ADragSelectsCharactersThatOnlyCtrlCOrCtrlInsertCopies) {
    Page page(Screen{Screen::Launcher{}});
    // A copy, because its rectangle is used for every drag below while many more frames are drawn.
    const WidgetInfo subtitle = page.get(Role::Label, kSubtitle);
    EXPECT_EQ(subtitle.text_colour, ui::rgb(110, 110, 110));
    // A known text put in beforehand, so that a copy made by the selecting itself would show.
    ImGui::SetClipboardText("copied password");

    // Over part of the label: the first characters, up to the pointer.
    drag(page, left_end(subtitle), centre(subtitle));
    EXPECT_TRUE(page.get(Role::Label, kSubtitle).checked);
    EXPECT_EQ(page.get(Role::Label, kSubtitle).text_colour, ui::rgb(110, 110, 110))
        << "the label keeps its colour";
    EXPECT_EQ(clipboard(), "copied password") << "selecting never copies";
    page.ctrl_key(kKeyC);
    const std::string part = clipboard();
    // How many characters fit before the centre depends on the font, so the test asks only for a
    // non-empty, shorter prefix instead of a fixed text.
    EXPECT_FALSE(part.empty());
    EXPECT_LT(part.size(), std::string_view(kSubtitle).size());
    EXPECT_EQ(std::string_view(kSubtitle).substr(0, part.size()), part) << "a prefix: " << part;

    // From the middle past the end: the rest, with Ctrl+Insert.
    ImGui::SetClipboardText("copied password");
    // Starts at the very point where the first drag ended. If the first part were "Original", this
    // one would have to be " experience": no character lost or taken twice.
    drag(page, centre(subtitle), past_right_end(subtitle));
    page.ctrl_key(kKeyInsert);
    const std::string rest = clipboard();
    EXPECT_EQ(part + rest, kSubtitle) << "the two halves meet where the pointer was";

    // Reversed, over the whole label.
    drag(page, {subtitle.max.x - 0.5f, centre(subtitle).y},
         {subtitle.min.x - 30.f, centre(subtitle).y});
    // The drag ran from right to left, so the selection's start lies after its end; the copy must
    // still read in the normal order.
    page.ctrl_key(kKeyC);
    EXPECT_EQ(clipboard(), kSubtitle);

    // The last move and the release arrive in one frame: the release's place counts.
    page.ui.move_mouse(left_end(subtitle));
    page.ui.frame(page.app);
    page.press();
    // No frame is drawn between this move and the release, so both reach the label together. Start
    // and end equal those of the first drag, hence the same part is expected.
    page.ui.move_mouse(centre(subtitle));
    page.release();
    page.ctrl_key(kKeyC);
    EXPECT_EQ(clipboard(), part);
}

TEST(SelectableLabel, DoubleClickSelectsAWordAndShiftClickExtends) {
    Page page(Screen{Screen::Launcher{}});
    const WidgetInfo subtitle = page.get(Role::Label, kSubtitle);
    // Three points in from the right edge, which falls inside the last word.
    const ImVec2 last_letters{subtitle.max.x - 3.f, centre(subtitle).y};
    page.ui.move_mouse(last_letters);
    page.ui.frame(page.app);
    // Two clicks on one spot with no move between them make the double click.
    for (int i = 0; i < 2; ++i) {
        page.press();
        page.release();
    }
    page.ctrl_key(kKeyC);
    EXPECT_EQ(clipboard(), "experience");

    // A plain click at the left end replaces the word selection and sets the point that the Shift
    // click extends from.
    page.ui.move_mouse(left_end(subtitle));
    page.ui.frame(page.app);
    page.press();
    page.release();
    page.ui.move_mouse(last_letters);
    page.ui.frame(page.app);
    // Shift is held through both the press and the release, then dropped before the copy so that
    // the chord is plain Ctrl+C.
    ImGui::GetIO().KeyShift = true;
    page.press();
    page.release();
    ImGui::GetIO().KeyShift = false;
    page.ctrl_key(kKeyC);
    const std::string extended = clipboard();
    EXPECT_EQ(std::string_view(kSubtitle).substr(0, extended.size()), extended);
    // "Original ex" has 11 characters, so at least 12 must be selected. The exact end is left open
    // because the pointer stands a little short of the label's edge.
    EXPECT_GT(extended.size(), std::string_view("Original ex").size()) << extended;
}

TEST(SelectableLabel, RightClickDoesNothingWhileClickElsewhereEscapeAndPageChangeClear) {
    Page page(Screen{Screen::Launcher{}});
    const WidgetInfo subtitle = page.get(Role::Label, kSubtitle);
    // Checks that the selection was really made; without that, the checks for a cleared one could
    // pass with nothing ever selected.
    const auto select_all = [&] {
        drag(page, left_end(subtitle), past_right_end(subtitle));
        EXPECT_TRUE(page.get(Role::Label, kSubtitle).checked);
    };
    // Looks at both signs of a cleared selection: the label's flag, and a Ctrl+C that leaves
    // "kept" in place. `after` names the case when one fails.
    const auto ctrl_c_leaves_clipboard_alone = [&](const char* after) {
        EXPECT_FALSE(page.get(Role::Label, kSubtitle).checked) << after;
        ImGui::SetClipboardText("kept");
        page.ctrl_key(kKeyC);
        EXPECT_EQ(clipboard(), "kept") << after;
    };

    ImGui::SetClipboardText("copied password");
    page.click(Role::Label, "Create account or change password", 1);
    page.click(Role::Label, kSubtitle, 1);
    EXPECT_EQ(clipboard(), "copied password") << "a right click never copies";
    EXPECT_FALSE(page.get(Role::Label, kSubtitle).checked) << "nor selects";

    select_all();
    // The right click comes while a selection exists, unlike the ones above, and must leave it;
    // the left click on another label then clears it.
    page.click(Role::Label, kSubtitle, 1);
    EXPECT_TRUE(page.get(Role::Label, kSubtitle).checked) << "a right click keeps the selection";
    page.click(Role::Label, "Login with Handheld");
    ctrl_c_leaves_clipboard_alone("a click on another label");

    select_all();
    // A fixed place that has to stay free of widgets; a layout change that puts one there would
    // alter what this case tests.
    page.ui.click_at(page.app, {600.f, 660.f});
    ctrl_c_leaves_clipboard_alone("a click on empty space");

    select_all();
    page.ui.press_key(page.app, kKeyEscape);
    ctrl_c_leaves_clipboard_alone("Escape");

    select_all();
    page.click(Role::Button, "Manage Account");
    // Extra frames let the page that was switched to be drawn before its Back button is looked up.
    page.ui.frames(page.app, 2);
    page.click(Role::Button, kBack);
    page.ui.frames(page.app, 2);
    ctrl_c_leaves_clipboard_alone("a page change and back");
}

TEST(SelectableLabel, TheIBeamShowsOverSelectableTextAndDragsKeepFramesComing) {
    Page page(Screen{Screen::CreateAccount{}});
    // The role matters here: this page also has a button with the same text.
    page.hover(Role::Label, "Create Account");
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow) << "a header";
    page.hover(Role::Label, "Username");
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow) << "a field label";

    Page launcher(Screen{Screen::Launcher{}});
    launcher.hover(Role::Label, kSubtitle);
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_TextInput);
    const WidgetInfo subtitle = launcher.get(Role::Label, kSubtitle);
    (void)ui::take_repaint_request();
    launcher.press();
    for (int i = 0; i < 3; ++i) {  // held still: frames keep coming
        (void)ui::take_repaint_request();
        launcher.ui.frame(launcher.app);
        // The request was also taken just before the frame, so a true answer belongs to this frame
        // and not to an earlier one.
        EXPECT_TRUE(ui::take_repaint_request()) << "held, frame " << i;
    }
    // The pointer is now off the label, but the button is still down, so the drag goes on deciding
    // the cursor.
    launcher.ui.move_mouse(past_right_end(subtitle));
    launcher.ui.frame(launcher.app);
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_TextInput) << "dragging past the end";
    (void)ui::take_repaint_request();
    launcher.release();
    launcher.ui.frame(launcher.app);
    // Nothing takes the request between the release and this check, so neither of the two frames
    // drawn since may have asked for another.
    EXPECT_FALSE(ui::take_repaint_request()) << "released: idle again";
}

TEST(SelectableLabel, HeaderAndFieldLabelsAreNeitherSelectedNorCopied) {
    Page page(Screen{Screen::CreateAccount{}});
    ImGui::SetClipboardText("kept");
    // Both ways of selecting are tried on each label, a drag and a double click, each followed by
    // Ctrl+C.
    for (const char* text : {"Create Account", "Username"}) {
        const WidgetInfo label = page.get(Role::Label, text);
        drag(page, left_end(label), past_right_end(label));
        page.ctrl_key(kKeyC);
        page.ui.move_mouse(centre(label));
        page.ui.frame(page.app);
        for (int i = 0; i < 2; ++i) {
            page.press();
            page.release();
        }
        page.ctrl_key(kKeyC);
        EXPECT_FALSE(page.get(Role::Label, text).checked) << text;
    }
    // One check at the end covers both labels, since nothing put "kept" back in between.
    EXPECT_STREQ(ImGui::GetClipboardText(), "kept");
}

// The launcher grid with actions that only count.
struct CountingGrid {
    // One entry per action in the order they ran: the file's name for a launch, or "web emulator".
    std::vector<std::string> calls;
    Navigation navigation;
    TileTextures textures;
    // The actions capture `this`, so a grid must stay where it was built: in a copy they would
    // still write to the first object's calls.
    ExternalActions actions{
        [this](std::string_view file) { calls.push_back(std::string(file)); },
        [this] { calls.push_back("web emulator"); },
    };
    void draw() { show_launcher_grid(textures, navigation, actions); }
};

TEST(KeyboardActivation, AfterAPointerClickEnterAndSpaceActivateNothing) {
    HeadlessUi ui;
    CountingGrid grid;
    const auto frame = [&] { ui.frame([&] { grid.draw(); }); };
    // One frame with the key down and one with it up, so calling this twice with the same key
    // gives two separate presses.
    const auto key = [&](int index, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeysDown[index] = true;
        frame();
        io.KeysDown[index] = false;
        io.KeyShift = false;
        frame();
    };
    // A button can be looked up only once a frame has drawn it.
    frame();
    const WidgetInfo& sync = ui.get(Role::Button, "Launch Zelquin Sync");
    ui.move_mouse(centre(sync));
    frame();
    ImGui::GetIO().MouseDown[0] = true;
    frame();
    ImGui::GetIO().MouseDown[0] = false;
    frame();
    // Stops here on any other count, because the checks below compare against this single launch.
    ASSERT_EQ(grid.calls.size(), 1u);
    EXPECT_FALSE(ui::focus_ring_visible());
    key(ui::SPACE_KEY_INDEX);
    key(ui::RETURN_KEY_INDEX);
    key(ui::KEYPAD_ENTER_KEY_INDEX);
    EXPECT_EQ(grid.calls.size(), 1u) << "no key reaches a button without the focus ring";

    // Once the keyboard moves the focus, the ring shows and the keys work.
    key(ui::TAB_KEY_INDEX);
    // Tab goes one widget on and Shift+Tab one back, which ends on the clicked button, now with
    // the ring.
    key(ui::TAB_KEY_INDEX, true);
    EXPECT_TRUE(ui::focus_ring_visible());
    key(ui::SPACE_KEY_INDEX);
    key(ui::RETURN_KEY_INDEX);
    // One launch from the click, then one each from Space and Return.
    EXPECT_EQ(grid.calls,
              (std::vector<std::string>{"zelquin_sync_doreva.exe", "zelquin_sync_doreva.exe",
                                        "zelquin_sync_doreva.exe"}));
}

TEST(KeyboardActivation, ClickingEmptySpaceTakesTheFocusOffATextField) {
    Page page(Screen{Screen::CreateAccount{}});
    // Refers into the page that is showing, so it sees each edit as it happens; it is valid only
    // while that page stays.
    auto& form = std::get<Screen::CreateAccount>(page.app.screen.page).form;
    // Split in two because a hex escape takes all the hex digits after it: \x93 followed directly
    // by 15 would be read as one number.
    const std::string hint =
        "4\xE2\x80\x93"
        "15 letters, numbers, spaces";
    page.click(Role::TextField, hint);
    page.ui.type_text(page.app, "ab");
    // Shows that typing does reach the field beforehand; otherwise the check after the click would
    // prove nothing.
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
    // Six characters that match, so the three-letter user name is the only thing to complain
    // about.
    form.password = form.confirm_password = "secret";
    page.ui.frame(page.app);
    const ImGuiID submit = page.get(Role::Button, "Create Account").id;
    // At most 12 Tabs, so a button that cannot be reached fails the check below instead of looping
    // forever.
    for (int i = 0; i < 12 && ui::focused_id() != submit; ++i)
        page.ui.press_key(page.app, ui::TAB_KEY_INDEX);
    ASSERT_EQ(ui::focused_id(), submit);
    page.ui.press_key(page.app, ui::RETURN_KEY_INDEX);
    // Must stop the test when there is no status, since the next line reads through it.
    ASSERT_TRUE(form.request.status().has_value());
    EXPECT_EQ(form.request.status()->message, "Username must be 4-15 characters");

    // Input that would now fail on the password instead: a second submit
    // would change the message.
    form.username = "player";
    // Now the user name passes and the three-character password fails, so any further submit would
    // replace the message.
    form.password = form.confirm_password = "abc";
    page.ui.press_key(page.app, ui::RETURN_KEY_INDEX);
    page.ui.press_key(page.app, ui::SPACE_KEY_INDEX);
    EXPECT_EQ(form.request.status()->message, "Username must be 4-15 characters");

    // Moving the focus with the keyboard shows the ring again, and Enter works.
    page.ui.press_key(page.app, ui::TAB_KEY_INDEX, true);
    page.ui.press_key(page.app, ui::TAB_KEY_INDEX);
    ASSERT_EQ(ui::focused_id(), submit);
    page.ui.press_key(page.app, ui::RETURN_KEY_INDEX);
    // The new message also shows that the input set above was ready to change it all along.
    EXPECT_EQ(form.request.status()->message, "Password must be 4+ characters");
}

}  // namespace
