// The application's frame: header, card, page changes and keyboard focus, driven
// headless through the real per-frame update.
#include "app/launcher_app.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <typeinfo>

#include "support/headless_ui.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"

using app::LauncherApp;
using app::Screen;

using account_client::OutcomeSender;

using testing_support::HeadlessUi;
using ui::Role;

namespace {

// The table row for the header test; its screen is moved into the app when the row runs, so a row
// serves for one pass only.
struct HeaderCase {
    const char* name;
    Screen screen;
    const char* title;
    const char* subtitle;
};

// No page is requested here, so this also fixes what a newly made app shows by itself.
TEST(PageHeader, FirstFrameWelcomesOnTheLauncherPageWithoutSubtitle) {
    HeadlessUi ui;
    LauncherApp app;
    ui.frame(app);

    const auto& welcome = ui.get(Role::Label, "Welcome to");
    const auto& name = ui.get(Role::Label, "Zelquin Ruzevu");
    EXPECT_FLOAT_EQ(welcome.font_size, 42.f);
    EXPECT_EQ(welcome.text_colour, ui::rgb(0, 0, 0));
    EXPECT_FLOAT_EQ(name.font_size, 80.f);
    EXPECT_EQ(name.text_colour, ui::rgb(56, 162, 234));
    // The added point lets the two boxes overlap by less than one point, which leaves room for
    // rounding in the line heights.
    EXPECT_LT(welcome.max.y, name.min.y + 1.f) << "the name sits below the welcome";
    EXPECT_FALSE(welcome.selectable);
    EXPECT_FALSE(name.selectable);
    // Centred in the window.
    EXPECT_NEAR((name.min.x + name.max.x) / 2, 325.f, 1.5f);
    // These are the subtitles of the three account pages; finding one here would mean that the
    // launcher page draws an account header as well.
    for (const char* subtitle :
         {"Create an account or change your password", "Join Zelquin Ruzevu to start playing!",
          "Update your account password"})
        EXPECT_EQ(ui.find(Role::Label, subtitle), nullptr);
}

// The page is requested before the first frame, so that single frame must already show it. Each
// row gets its own window and app, which keeps the state of one page out of the next.
TEST(PageHeader, EachAccountPageShowsItsTitleAndSubtitle) {
    // The array cannot be const, because the loop moves each screen out of its row.
    HeaderCase cases[] = {
        {"menu", Screen{Screen::AccountMenu{}}, "Account Management",
         "Create an account or change your password"},
        {"create", Screen{Screen::CreateAccount{}}, "Create Account",
         "Join Zelquin Ruzevu to start playing!"},
        {"change", Screen{Screen::ChangePassword{}}, "Change Password",
         "Update your account password"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        LauncherApp app;
        app.next_screen = std::move(c.screen);
        ui.frame(app);
        // The first label of the page is its title at 48 points in black.
        const auto labels = ui.find_all(Role::Label);
        // The checks below index labels 0 and 1, so the test has to stop here when fewer were
        // drawn.
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels[0]->label, c.title);
        EXPECT_FLOAT_EQ(labels[0]->font_size, 48.f);
        EXPECT_EQ(labels[0]->text_colour, ui::rgb(0, 0, 0));
        // Title and subtitle are found by drawing order, so a label drawn ahead of them would
        // break these checks.
        EXPECT_EQ(labels[1]->label, c.subtitle);
        EXPECT_FLOAT_EQ(labels[1]->font_size, 18.f);
        EXPECT_EQ(labels[1]->text_colour, ui::rgb(90, 90, 90));
        // The account header takes the place of the launcher's greeting; the two are not drawn
        // together.
        EXPECT_EQ(ui.find(Role::Label, "Welcome to"), nullptr);
    }
}

// The index selects one of the four pages, and each is drawn in a window and app of its own.
TEST(PageCard, CoversTheWholeWindowOnEveryPage) {
    for (int page = 0; page < 4; ++page) {
        HeadlessUi ui;
        LauncherApp app;
        switch (page) {
            case 0:
                app.next_screen = Screen{Screen::Launcher{}};
                break;
            case 1:
                app.next_screen = Screen{Screen::AccountMenu{}};
                break;
            case 2:
                app.next_screen = Screen{Screen::CreateAccount{}};
                break;
            // Only index 3 gets here, since the loop stops before 4. A fifth page needs a higher
            // bound and a case of its own.
            default:
                app.next_screen = Screen{Screen::ChangePassword{}};
                break;
        }
        ui.frame(app);
        // The card is the outermost frame, recorded last.
        const auto frames = ui.find_all(Role::Frame);
        // Calling back() on an empty list is undefined, so a page without frames must end the test
        // first.
        ASSERT_FALSE(frames.empty());
        const auto* card = frames.back();
        EXPECT_FLOAT_EQ(card->min.x, 0.f);
        EXPECT_FLOAT_EQ(card->min.y, 0.f);
        // The window is 650 by 680 points, so the card runs from corner to corner with no margin
        // outside it.
        EXPECT_FLOAT_EQ(card->max.x, 650.f);
        EXPECT_FLOAT_EQ(card->max.y, 680.f);
    }
}

// A request only waits in next_screen; the page changes when the next frame picks it up. One frame
// is drawn first so that there is a shown page to leave.
TEST(PageChanges, RequestedPageShowsFromTheNextFrame) {
    HeadlessUi ui;
    LauncherApp app;
    ui.frame(app);
    app.next_screen = Screen{Screen::AccountMenu{}};
    EXPECT_TRUE(app.screen.is<Screen::Launcher>()) << "nothing changes before the next frame";
    ui.frame(app);
    EXPECT_TRUE(app.screen.is<Screen::AccountMenu>());
    // Taking up the request also empties it, so an unset next_screen means that no change is
    // pending.
    EXPECT_FALSE(app.next_screen.has_value());
    EXPECT_NE(ui.find(Role::Label, "Account Management"), nullptr);
}

// The mouse is driven by hand, one frame for each step, because the test has to look at the app
// between the activation and the page change.
TEST(PageChanges, ManageAccountLeavesTheLauncherUntilTheFrameEnds) {
    HeadlessUi ui;
    LauncherApp app;
    ui.frame(app);
    const auto& manage = ui.get(Role::Button, "Manage Account");
    const ImVec2 centre{(manage.min.x + manage.max.x) / 2, (manage.min.y + manage.max.y) / 2};
    ImGuiIO& io = ImGui::GetIO();
    // The pointer rests on the button for one frame before the press, so that the button is
    // already hovered when the mouse goes down.
    io.MousePos = centre;
    ui.frame(app);
    // Press and release need separate frames: the button acts on the release, and only if the
    // press began on it.
    io.MouseDown[0] = true;
    ui.frame(app);
    io.MouseDown[0] = false;
    ui.frame(app);  // released over the button: activated in this frame
    EXPECT_TRUE(app.screen.is<Screen::Launcher>());
    EXPECT_NE(ui.find(Role::Label, "Welcome to"), nullptr) << "the launcher is still drawn";
    // The activation has only stored a request, which the following frame carries out.
    ASSERT_TRUE(app.next_screen.has_value());
    ui.frame(app);
    EXPECT_TRUE(app.screen.is<Screen::AccountMenu>());
}

// The first half runs without any window, which shows that assigning next_screen is enough to
// destroy the earlier form; no frame is needed for it.
TEST(PageChanges, LaterRequestWinsAndTheEarlierFormIsDestroyedAtOnce) {
    LauncherApp app;
    // The screen is built outside the app so that a sender can be taken from its form before it is
    // moved in.
    Screen create{Screen::CreateAccount{}};
    // A sender clone outlives the form: its sends fail once the form is gone.
    OutcomeSender probe =
        std::get<Screen::CreateAccount>(create.page).form.request.outcome_sender();
    app.next_screen = std::move(create);
    // The channel has to survive the move into next_screen; without this check the failure below
    // could come from the move instead of the replacement.
    EXPECT_TRUE(probe.send({true, "still there"}));
    app.next_screen = Screen{Screen::ChangePassword{}};
    EXPECT_FALSE(probe.send({true, "gone"})) << "the replaced form's channel must be closed";

    // Of the two requests only the later one is left to be shown.
    HeadlessUi ui;
    ui.frame(app);
    EXPECT_TRUE(app.screen.is<Screen::ChangePassword>());
}

// A page asked for by its type comes from the one list, new; a type that
// is not in the list (a page never listed) leaves the shown page alone.
template <class Page>
void expect_made_from_its_type() {
    // The type's name tells the four calls apart in a failure report; its spelling depends on the
    // compiler.
    SCOPED_TRACE(typeid(Page).name());
    const std::optional<Screen> made = app::screen_for(pages::frame::PageTag::of<Page>());
    // A failed ASSERT leaves only this helper, so the test goes on with the remaining page types.
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made->is<Page>());
}

TEST(PageChanges, EveryListedPageIsMadeFromItsTypeAndNoOtherIs) {
    expect_made_from_its_type<Screen::Launcher>();
    expect_made_from_its_type<Screen::AccountMenu>();
    expect_made_from_its_type<Screen::CreateAccount>();
    expect_made_from_its_type<Screen::ChangePassword>();
    // A type local to this test cannot be in the application's list, so the lookup has to come
    // back empty.
    struct UnlistedPage {};
    EXPECT_FALSE(app::screen_for(pages::frame::PageTag::of<UnlistedPage>()).has_value());
    // Both are form pages, and equal tags would let a request for one open the other.
    EXPECT_FALSE(pages::frame::PageTag::of<Screen::CreateAccount>() ==
                 pages::frame::PageTag::of<Screen::ChangePassword>());

    const auto form = app::screen_for(pages::frame::PageTag::of<Screen::ChangePassword>());
    ASSERT_TRUE(form.has_value());
    // An empty user name shows that the form is a new one.
    EXPECT_TRUE(std::get<Screen::ChangePassword>(form->page).form.username.empty());
}

TEST(PageChanges, LeavingAFormDestroysItsState) {
    HeadlessUi ui;
    LauncherApp app;
    app.next_screen = Screen{Screen::CreateAccount{}};
    ui.frame(app);
    // This reference is good only while the create-account page is shown; after the page change
    // the test uses the probe instead.
    auto& form = std::get<Screen::CreateAccount>(app.screen.page).form;
    form.username = "typed";
    OutcomeSender probe = form.request.outcome_sender();
    ui.click(app, Role::Button, "\xE2\x97\x80 Back");
    // One more frame gives the request made by the click time to take effect.
    ui.frame(app);
    // Back on a form leads to the launcher page, not to the account menu.
    EXPECT_TRUE(app.screen.is<Screen::Launcher>());
    EXPECT_FALSE(probe.send({true, "late"}));
}

// Both keys must work alike, so each runs through the whole path in a new window where nothing has
// the focus yet.
TEST(KeyboardFocus, TabReachesAButtonAndEnterOrSpaceActivatesIt) {
    for (int key : {ui::RETURN_KEY_INDEX, ui::SPACE_KEY_INDEX}) {
        HeadlessUi ui;
        LauncherApp app;
        ui.frame(app);
        // The id is kept by value, so it can be compared after further frames have been drawn.
        const ImGuiID target = ui.get(Role::Button, "Manage Account").id;
        // Tab is pressed until the button has the focus, so the test does not depend on how many
        // controls come before it. The limit of 20 ends the loop if the button is never reached,
        // and the check below then fails.
        for (int i = 0; i < 20 && ui::focused_id() != target; ++i)
            ui.press_key(app, ui::TAB_KEY_INDEX);
        ASSERT_EQ(ui::focused_id(), target);
        // No extra frame follows, so this one call has to cover both the activation and the page
        // change after it.
        ui.press_key(app, key);
        EXPECT_TRUE(app.screen.is<Screen::AccountMenu>());
    }
}

}  // namespace

namespace {

// Tab comes first so that the ring is visible; the click then has to hide it, not merely leave it
// off.
TEST(KeyboardFocus, RingMarksKeyboardFocusOnlyNotAPointerClick) {
    HeadlessUi ui;
    LauncherApp app;
    app.next_screen = Screen{Screen::AccountMenu{}};
    ui.frame(app);
    ui.press_key(app, ui::TAB_KEY_INDEX);
    EXPECT_NE(ui::focused_id(), 0u);
    EXPECT_TRUE(ui::focus_ring_visible());
    // A click moves the focus to the clicked button without marking it.
    const ImGuiID back = ui.get(Role::Button, "\xE2\x97\x80 Back").id;
    const auto& target = ui.get(Role::Button, "\xE2\x97\x80 Back");
    ImGuiIO& io = ImGui::GetIO();
    // The pointer is placed over the button one frame before the press, as a real click would
    // arrive.
    io.MousePos = {(target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2};
    ui.frame(app);
    io.MouseDown[0] = true;
    ui.frame(app);
    // These checks stand between press and release: the press alone moves the focus, and once the
    // button is released the page may change.
    EXPECT_EQ(ui::focused_id(), back);
    EXPECT_FALSE(ui::focus_ring_visible());
    io.MouseDown[0] = false;
    ui.frame(app);
}

}  // namespace
