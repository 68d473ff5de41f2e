// The right-to-left window, headless: every page laid out as the
// left-to-right page seen in a mirror, the Tab order running from the right,
// and a paragraph aligned by its own direction wherever it comes from
// outside. The window is 650 points wide and the card's margins are equal on
// both sides, so the mirror's axis is x = 325.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "ui/focus.hpp"
#include "ui/layout_direction.hpp"

using app::LauncherApp;
using app::Screen;
using testing_support::HeadlessUi;
using ui::LayoutDirection;
using ui::Role;
using ui::WidgetInfo;

namespace {

// A point at x in one window belongs at 650 - x in the other.
constexpr float kWindowWidth = 650.f;
constexpr float kFrameMargin = 24.f;  // the account page frame's inner margin, left and right
// Centring rounds down to whole points on both sides of the axis.
constexpr float kRounding = 1.01f;
// The direction changes the text of the button as well as its place, so a lookup by label has to
// use the spelling that fits the window.
constexpr const char* kBackLeft = "\xE2\x97\x80 Back";
constexpr const char* kBackRight = "\xE2\x96\xB6 Back";
// "The user name is already taken", as an Arabic server might reply.
constexpr const char* kArabicReply =
    "\xD8\xA7\xD8\xB3\xD9\x85 \xD8\xA7\xD9\x84\xD9\x85\xD8\xB3\xD8\xAA\xD8\xAE\xD8\xAF\xD9\x85 "
    "\xD9\x85\xD8\xA3\xD8\xAE\xD9\x88\xD8\xB0";

// The last two are the create-account form again, one waiting for an answer and one showing a
// status line.
enum class Page { Launcher, Menu, Create, Change, CreateBusy, CreateWithStatus };

// Members are destroyed in reverse order, so the app goes first while its window still exists.
// Exchanging the two lines would turn that round.
struct Shown {
    HeadlessUi ui;
    LauncherApp app;
};

// The status is used by CreateWithStatus alone; for the other pages it may be left out and is
// ignored when given.
void open(Shown& shown, Page page, LayoutDirection direction, std::string_view status = {}) {
    // The direction has to be set before the first frame, so that no frame is laid out the other
    // way round.
    ui::set_layout_direction(shown.ui.context(), direction);
    switch (page) {
        case Page::Launcher:
            break;
        case Page::Menu:
            shown.app.next_screen = Screen{Screen::AccountMenu{}};
            break;
        case Page::Create:
        case Page::CreateBusy:
        case Page::CreateWithStatus: {
            // The form's state is set before the page is handed over, so the spinner or the status
            // is part of every frame drawn.
            Screen screen{Screen::CreateAccount{}};
            auto& form = std::get<Screen::CreateAccount>(screen.page).form;
            // The running state is all that is needed, so the returned value is dropped.
            if (page == Page::CreateBusy) (void)form.request.start();
            if (page == Page::CreateWithStatus) form.request.refuse(status);
            shown.app.next_screen = std::move(screen);
            break;
        }
        case Page::Change:
            shown.app.next_screen = Screen{Screen::ChangePassword{}};
            break;
    }
    // The first frame changes the page, and the others let sizes that depend on an earlier frame
    // settle before anything is measured.
    shown.ui.frames(shown.app, 3);
}

// The role is printed as its number, next to the text, because labels and buttons may carry the
// same words.
std::string describe(const WidgetInfo& w) {
    return std::to_string(static_cast<int>(w.role)) + " '" + w.label + "'";
}

struct MirrorCase {
    const char* name;
    Page page;
};

// Both windows show the same page in the same state, and their widgets are compared pair by pair.
// The Arabic text is passed for every page, though only the last case displays it.
TEST(MirroredLayout, EveryPageIsTheLeftToRightPageInAMirror) {
    const MirrorCase cases[] = {{"launcher", Page::Launcher},
                                {"account menu", Page::Menu},
                                {"create-account form", Page::Create},
                                {"change-password form", Page::Change},
                                {"form waiting for the server", Page::CreateBusy},
                                {"form with an Arabic status", Page::CreateWithStatus}};
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both windows stay alive through the comparison, since a and b below refer to the widget
        // lists they hold.
        Shown ltr, rtl;
        open(ltr, c.page, LayoutDirection::LeftToRight, kArabicReply);
        open(rtl, c.page, LayoutDirection::RightToLeft, kArabicReply);
        const auto& a = ltr.ui.widgets();
        const auto& b = rtl.ui.widgets();
        // One index runs through both lists, so different lengths must stop the test before the
        // loop.
        ASSERT_EQ(a.size(), b.size());
        // Two empty lists would match and prove nothing.
        ASSERT_FALSE(a.empty());
        // Drawn in the same order: the Tab order and the reading order follow it.
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(describe(a[i]));
            EXPECT_EQ(a[i].role, b[i].role);
            if (a[i].label == kBackLeft)
                EXPECT_EQ(b[i].label, kBackRight) << "the Back arrow points to the right";
            else
                EXPECT_EQ(a[i].label, b[i].label);
            // The status line is the one exception to the mirror: its text decides the side, so it
            // keeps its place when the window is turned round.
            if (a[i].label == kArabicReply) {
                // Aligned by its own direction: at the right in both windows.
                EXPECT_FLOAT_EQ(b[i].min.x, a[i].min.x);
                EXPECT_FLOAT_EQ(b[i].max.x, a[i].max.x);
            } else {
                // A mirror swaps the edges, so the new left edge comes from the old right one: a
                // box from 48 to 328 has to appear from 650 - 328 = 322 to 650 - 48 = 602.
                EXPECT_NEAR(b[i].min.x, kWindowWidth - a[i].max.x, kRounding);
                EXPECT_NEAR(b[i].max.x, kWindowWidth - a[i].min.x, kRounding);
            }
            // Only x is mirrored; the heights and rows have to agree without the allowance for
            // rounding.
            EXPECT_FLOAT_EQ(b[i].min.y, a[i].min.y);
            EXPECT_FLOAT_EQ(b[i].max.y, a[i].max.y);
        }
    }
}

// The mirror test compares positions between two windows, and these would still match if the two
// directions were exchanged. This test therefore names the side on which things must stand.
TEST(MirroredLayout, TheFirstTileCardAndBackStandAtTheRight) {
    Shown launcher, menu, form;
    open(launcher, Page::Launcher, LayoutDirection::RightToLeft);
    const WidgetInfo& first = launcher.ui.get(Role::Button, "Launch Zelquin Sync");
    const WidgetInfo& second = launcher.ui.get(Role::Button, "Launch ActiveWorlds");
    const WidgetInfo& third = launcher.ui.get(Role::Button, "Manage Account");
    // The axis is at 325. A left edge beyond it puts the whole button in the right half, and a
    // right edge short of it puts the whole button in the left half.
    EXPECT_GT(first.min.x, kWindowWidth / 2);
    EXPECT_LT(second.max.x, kWindowWidth / 2);
    EXPECT_GT(third.min.x, kWindowWidth / 2) << "the second row starts at the right too";

    open(menu, Page::Menu, LayoutDirection::RightToLeft);
    EXPECT_GT(menu.ui.get(Role::Button, "Create Account").min.x, kWindowWidth / 2);
    EXPECT_LT(menu.ui.get(Role::Button, "Change Password").max.x, kWindowWidth / 2);
    // Found by its right-pointing text, so a Back button with the wrong arrow already fails here.
    const WidgetInfo& back = menu.ui.get(Role::Button, kBackRight);
    const auto frames = menu.ui.find_all(Role::Frame);
    // The index below counts back by two, which would wrap round on a shorter list.
    ASSERT_GE(frames.size(), 2u);
    // The page frame closes just before the card, which makes it the last but one.
    const WidgetInfo& page_frame = *frames[frames.size() - 2];
    EXPECT_NEAR(back.max.x, page_frame.max.x - kFrameMargin, 0.01f);

    open(form, Page::Create, LayoutDirection::RightToLeft);
    const WidgetInfo& label = form.ui.get(Role::Label, "Password");
    const WidgetInfo& toggle = form.ui.get(Role::Toggle, "Show");
    const WidgetInfo& field = form.ui.get(Role::TextField, "4+ ASCII characters");
    const WidgetInfo& submit = form.ui.get(Role::Button, "Create Account");
    const WidgetInfo& form_back = form.ui.get(Role::Button, kBackRight);
    const auto form_frames = form.ui.find_all(Role::Frame);
    // The right edge of the form's content, where each row has to begin in this direction.
    const float right = form_frames[form_frames.size() - 2]->max.x - kFrameMargin;
    EXPECT_NEAR(label.max.x, right, 0.01f) << "labels aligned right";
    EXPECT_NEAR(field.max.x, right, 0.01f) << "fields stand at the right";
    // The field keeps its width of 280 points; it is moved to the right, not stretched across the
    // frame.
    EXPECT_NEAR(field.width(), 280.f, 0.01f);
    EXPECT_NEAR(form_back.max.x, right, 0.01f);
    // The item spacing (8) between label and toggle; 8 + 12 between the buttons.
    EXPECT_NEAR(label.min.x - toggle.max.x, 8.f, 0.01f);
    // Back stands at the right here, so the gap runs from the submit button's right edge to Back's
    // left edge.
    EXPECT_NEAR(form_back.min.x - submit.max.x, 20.f, 0.01f);
}

// A status line is aligned by its own text, whatever the window's direction.
struct StatusCase {
    LayoutDirection window;
    const char* message;
    // The side is written out for each row and not worked out from the text, so the test does not
    // repeat the rule it checks.
    bool at_right;
};

// Each kind of text is tried in both windows where the window might matter: words with letters
// must stay on their side, and only the text without letters may follow the window.
TEST(MirroredLayout, AStatusLineIsAlignedToItsOwnStart) {
    const StatusCase cases[] = {
        {LayoutDirection::LeftToRight, "Username must be 4-15 characters", false},
        {LayoutDirection::LeftToRight, kArabicReply, true},
        {LayoutDirection::RightToLeft, "Username must be 4-15 characters", false},
        {LayoutDirection::RightToLeft, kArabicReply, true},
        // No letter to tell: the window's direction.
        {LayoutDirection::LeftToRight, "404 ...", false},
        {LayoutDirection::RightToLeft, "404 ...", true},
        // Latin words after an Arabic one: the first letter decides.
        {LayoutDirection::LeftToRight,
         "\xD8\xAE\xD8\xB7\xD8\xA3: Connection refused by the account server", true},
    };
    for (const StatusCase& c : cases) {
        // The same message occurs once for each direction, so the trace has to say which window
        // failed.
        SCOPED_TRACE(std::string(c.message) +
                     (c.window == LayoutDirection::RightToLeft ? " (rtl window)" : ""));
        Shown shown;
        open(shown, Page::CreateWithStatus, c.window, c.message);
        const WidgetInfo& status = shown.ui.get(Role::Label, c.message);
        const auto frames = shown.ui.find_all(Role::Frame);
        const WidgetInfo& page_frame = *frames[frames.size() - 2];
        // The right edge is allowed a point of rounding, while a line at the left has to start on
        // the margin almost exactly.
        if (c.at_right)
            EXPECT_NEAR(status.max.x, page_frame.max.x - kFrameMargin, 1.01f);
        else
            EXPECT_NEAR(status.min.x, page_frame.min.x + kFrameMargin, 0.01f);
    }
}

// The labels of the controls the focus visits, Tab after Tab.
std::vector<std::string> tab_walk(Shown& shown, int presses) {
    // A press that leaves the focus on no listed control adds nothing, so the result comes out
    // shorter than the number of presses and the comparison with the expected order fails.
    std::vector<std::string> visited;
    for (int i = 0; i < presses; ++i) {
        shown.ui.press_key(shown.app, ui::TAB_KEY_INDEX);
        // An id of 0 means no focus, so widgets without an id have to be skipped; otherwise they
        // would all match while nothing is focused.
        for (const WidgetInfo& w : shown.ui.widgets())
            if (w.id != 0 && w.id == ui::focused_id()) visited.push_back(w.label);
    }
    return visited;
}

// Labels are passed over because a title can have the same text as a button, as "Create Account"
// does on its form.
float centre_x(const HeadlessUi& ui, std::string_view label) {
    for (const WidgetInfo& w : ui.widgets())
        if (w.label == label && w.role != Role::Label) return (w.min.x + w.max.x) / 2;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and 0 is returned to let the test go on.
    ADD_FAILURE() << "no control " << label;
    return 0.f;
}

// The order of the names is the same in both directions; only together with the positions does it
// show that Tab moves from right to left.
TEST(MirroredLayout, TabRunsFromTheRightAlongEachRow) {
    Shown launcher;
    open(launcher, Page::Launcher, LayoutDirection::RightToLeft);
    const std::vector<std::string> tiles{"Launch Zelquin Sync", "Launch ActiveWorlds",
                                         "Manage Account", "Open Qorra2"};
    // Nothing has the focus yet, so the first press has to land on the first tile.
    EXPECT_EQ(tab_walk(launcher, 4), tiles);
    // Tiles 0 and 1 form the first row, 2 and 3 the second, and each row is checked by itself.
    EXPECT_GT(centre_x(launcher.ui, tiles[0]), centre_x(launcher.ui, tiles[1]));
    EXPECT_GT(centre_x(launcher.ui, tiles[2]), centre_x(launcher.ui, tiles[3]));

    Shown form;
    // The page change has to be complete before the fields are filled, because the form is reached
    // through the shown screen.
    open(form, Page::Create, LayoutDirection::RightToLeft);
    // Filled in, so that the submit button takes part.
    for (auto* text :
         {&std::get<Screen::CreateAccount>(form.app.screen.page).form.username,
          &std::get<Screen::CreateAccount>(form.app.screen.page).form.password,
          &std::get<Screen::CreateAccount>(form.app.screen.page).form.confirm_password})
        *text = "player1";
    // The texts were written straight into the form, so it has to be drawn again before the submit
    // button can react to them.
    form.ui.frames(form.app, 2);
    const std::vector<std::string> order{
        "4\xE2\x80\x93"
        "15 letters, numbers, spaces",
        "Show",
        "4+ ASCII characters",
        "Re-enter your password",
        kBackRight,
        "Create Account"};
    // Show comes before the password field because it stands in the label row above it, and Back
    // comes before the submit button because the last row also starts at the right.
    EXPECT_EQ(tab_walk(form, 6), order);
    EXPECT_GT(centre_x(form.ui, kBackRight), centre_x(form.ui, "Create Account"));
    // A label never takes the focus, so its place to the right of the toggle is checked by
    // position alone.
    EXPECT_GT(form.ui.get(Role::Label, "Password").min.x, centre_x(form.ui, "Show"));
}

}  // namespace
