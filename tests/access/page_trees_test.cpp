// The accessibility tree of each page, built from the real frames as the
// window builds it: what a screen reader meets, in reading order, with
// bounds inside the window, and nothing it must not be told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "tree_reading.hpp"
#include "ui/focus.hpp"

namespace {

using accessibility::AccessNode;
using accessibility::AccessRole;
using accessibility::AccessTree;
using accessibility::Outcome;
using testing_support::HeadlessUi;
using tree_reading::named;
using tree_reading::outline;
using tree_reading::tree_of_last_frame;

// Drives the real app without a window and checks the accessibility tree of the last frame drawn.
// show() hands a screen to the app through next_screen, draws three frames and returns the tree;
// the tests then compare it with an expected outline, check its geometry and ids, or click, type
// and change the form's request before reading it again. A change needs further frames before it
// can be seen in a tree. Each test gets its own ui and app, but successive show() calls within one
// test share them.
class PageTree : public ::testing::Test {
  protected:
    // The focus is set without a context, so it is not part of the members below and could carry
    // over from an earlier test. Both members are already built when this body runs.
    PageTree() { ui::set_focus(0); }
    // By the time this returns the app has moved the screen into app.screen, which is where tests
    // reach the live form. The tree is a copy, so later frames do not alter it.
    AccessTree show(app::Screen screen) {
        app.next_screen = std::move(screen);
        ui.frames(app, 3);
        return tree_of_last_frame();
    }
    HeadlessUi ui;
    app::LauncherApp app;
};

template <class Page>
app::Screen screen_of() {
    app::Screen screen;
    screen.page.emplace<Page>();
    return screen;
}

struct PageCase {
    const char* page;
    app::Screen (*screen)();
    std::vector<std::string> outline;
};

// Screens are kept as functions, so each test builds a new one with empty fields; that is why both
// submit buttons are expected as disabled.
std::vector<PageCase> page_cases() {
    const auto launcher = screen_of<app::Screen::Launcher>;
    const auto menu = screen_of<app::Screen::AccountMenu>;
    const auto create = screen_of<app::Screen::CreateAccount>;
    const auto change = screen_of<app::Screen::ChangePassword>;
    // The username hint is split into two literals because a hex escape takes in every hex digit
    // that follows: unsplit, \x93 and 15 would be read as one escape.
    return {
        {"launcher",
         launcher,
         {"window Zelquin Launcher", "  heading Welcome to Zelquin Ruzevu",
          "  group Login with Handheld \xE2\x80\x94 Original experience",
          "    label Original experience",
          "    button Launch Zelquin Sync",
          "  group Login without Handheld \xE2\x80\x94 For those who don't own a handheld",
          "    label For those who don't own a handheld",
          "    button Launch ActiveWorlds",
          "  group Account Management \xE2\x80\x94 Create account or change password",
          "    label Create account or change password",
          "    button Manage Account",
          "  group Emulate Handheld \xE2\x80\x94 Zelquin handhelds in your web browser",
          "    label Zelquin handhelds in your web browser",
          "    button Open Qorra2"}},
        {"account menu",
         menu,
         {"window Zelquin Launcher", "  heading Account Management",
          "  label Create an account or change your password",
          "  group Create Account \xE2\x80\x94 Join Zelquin Ruzevu with a new account",
          "    label Join Zelquin Ruzevu with a new account",
          "    button Create Account",
          "  group Change Password \xE2\x80\x94 Keep your account secure by updating your "
          "password",
          "    label Keep your account secure by updating your password",
          "    button Change Password", "  button Back"}},
        {"create account",
         create,
         {"window Zelquin Launcher", "  heading Create Account",
          "  label Join Zelquin Ruzevu to start playing!",
          "  field Username [4\xE2\x80\x93"
          "15 letters, numbers, spaces]",
          "  toggle Show", "  password Password [4+ ASCII characters]",
          "  password Confirm Password [Re-enter your password]", "  button Back",
          "  button Create Account (disabled)"}},
        {"change password",
         change,
         {"window Zelquin Launcher", "  heading Change Password",
          "  label Update your account password", "  field Username [Your username]",
          "  toggle Show", "  password Old Password [Current password]",
          "  password New Password [4+ ASCII characters]",
          "  password Confirm New Password [Re-enter new password]", "  button Back",
          "  button Change Password (disabled)"}},
    };
}

TEST_F(PageTree, EachPageReadsAsAReaderShouldMeetIt) {
    for (auto& c : page_cases()) {
        SCOPED_TRACE(c.page);
        const AccessTree tree = show(c.screen());
        EXPECT_EQ(outline(tree), c.outline);
        // The expected name is cut from the heading's line. In "  heading Create Account" the
        // search starts past the indent, finds the space at index 9, and the text from index 10 is
        // "Create Account".
        EXPECT_EQ(tree.page_name, c.outline[1].substr(c.outline[1].find(' ', 2) + 1));
    }
}

// Top to bottom, and left to right within a row; every node inside the
// window, and a group around what it holds.
TEST_F(PageTree, ReadingOrderFollowsThePageAndBoundsLieInTheWindow) {
    for (auto& c : page_cases()) {
        SCOPED_TRACE(c.page);
        const AccessTree tree = show(c.screen());
        const AccessNode* previous = nullptr;
        for (const AccessNode& n : tree.nodes) {
            SCOPED_TRACE(n.name);
            // A node with an empty box fails, even if its position is inside the window.
            EXPECT_GT(n.bounds.width, 0.f);
            EXPECT_GT(n.bounds.height, 0.f);
            EXPECT_GE(n.bounds.x, 0.f);
            EXPECT_GE(n.bounds.y, 0.f);
            EXPECT_LE(n.bounds.x + n.bounds.width, 650.f);
            EXPECT_LE(n.bounds.y + n.bounds.height, 680.f);
            for (const auto child_id : n.children) {
                // An id in children must resolve to a node of the same tree. The assertion ends
                // the test here, since the checks below dereference the pointer.
                const AccessNode* child = tree.find(child_id);
                ASSERT_NE(child, nullptr);
                // Only direct children are compared, and edges may touch. As the outer loop visits
                // each node, containment holds down through all levels.
                EXPECT_GE(child->bounds.x, n.bounds.x);
                EXPECT_GE(child->bounds.y, n.bounds.y);
                EXPECT_LE(child->bounds.x + child->bounds.width, n.bounds.x + n.bounds.width);
                EXPECT_LE(child->bounds.y + child->bounds.height, n.bounds.y + n.bounds.height);
            }
            // Containers are left out of the order check because they enclose what follows them;
            // previous stays at the last node that is not one. Headings and labels do take part.
            if (n.role == AccessRole::Window || n.role == AccessRole::Group) continue;
            if (previous) {
                // Half a height of overlap still counts as a new row. After a node at y 60 that is
                // 24 high, one at y 72 or below is lower; one at y 62 must start at or beyond the
                // previous right edge.
                const float previous_middle = previous->bounds.y + previous->bounds.height / 2;
                const bool lower_row = n.bounds.y >= previous_middle;
                const bool same_row_right =
                    n.bounds.y < previous->bounds.y + previous->bounds.height &&
                    n.bounds.x >= previous->bounds.x + previous->bounds.width;
                EXPECT_TRUE(lower_row || same_row_right)
                    << previous->name << " is read before " << n.name;
            }
            previous = &n;
        }
    }
}

TEST_F(PageTree, IdsAreUniqueAndStableFromFrameToFrame) {
    for (auto& c : page_cases()) {
        SCOPED_TRACE(c.page);
        const AccessTree first = show(c.screen());
        // No input comes between the two trees, so any difference would come from redrawing alone.
        ui.frames(app, 2);
        const AccessTree again = tree_of_last_frame();
        std::vector<std::uint32_t> ids;
        for (const auto& n : first.nodes) ids.push_back(n.id);
        // Sorting brings equal ids next to each other, so adjacent_find reaching the end means
        // there are no duplicates.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        EXPECT_EQ(first, again);  // nothing changed on screen: the same tree
    }
}

TEST_F(PageTree, PicturesAndFallbackEmojiAreNotRead) {
    show(app::Screen{});
    const AccessTree tree = tree_of_last_frame();
    for (const AccessNode& n : tree.nodes) {
        // These two bytes open the UTF-8 form of U+1F000 to U+1FFFF, so one search covers that
        // whole range.
        EXPECT_EQ(n.name.find("\xF0\x9F"), std::string::npos) << n.name;  // no emoji
    }
    // A tile's title is its group's name, never a label of its own; its
    // subtitle is the group's description and, for readers that review the
    // panel, a label inside it.
    for (const AccessNode& group : tree.nodes) {
        if (group.role != AccessRole::Group) continue;
        for (const std::uint32_t child : group.children) {
            const AccessNode& n = *tree.find(child);
            // Buttons inside a tile have names of their own and are passed over. For the first
            // launcher tile, the label must be "Original experience", the group's description, and
            // not its title.
            if (n.role != AccessRole::Label) continue;
            EXPECT_NE(n.name, group.name);
            EXPECT_EQ(n.name, group.description);
        }
    }
}

// The typed password never reaches the tree, shown on screen or not; its
// length does. Other fields give their text as typed.
TEST_F(PageTree, PasswordsAreToldByLengthOnly) {
    show(screen_of<app::Screen::CreateAccount>());
    // The field is found by its hint, and the click gives it the focus, so the typed text that
    // follows goes there.
    ui.click(app, ui::Role::TextField,
             "4\xE2\x80\x93"
             "15 letters, numbers, spaces");
    // The outer spaces show that the text is not trimmed on its way to the tree: one, three
    // letters and one make the length of 5 expected below.
    ui.type_text(app, " Zed ");
    ui.click(app, ui::Role::TextField, "4+ ASCII characters");
    ui.type_text(app, "hunter22");
    // Masked has to come first: the toggle is named "Show" only until it is clicked, and the
    // second pass clicks it.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "passwords shown" : "passwords masked");
        if (shown) ui.click(app, ui::Role::Toggle, "Show");
        ui.frames(app, 2);
        const AccessTree tree = tree_of_last_frame();
        const AccessNode* password = named(tree, AccessRole::PasswordField, "Password");
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->text, "");
        EXPECT_EQ(password->text_length, 8u);
        const AccessNode* username = named(tree, AccessRole::TextField, "Username");
        ASSERT_NE(username, nullptr);
        EXPECT_EQ(username->text, " Zed ");
        EXPECT_EQ(username->text_length, 5u);
        for (const AccessNode& n : tree.nodes) {
            // Searching for a part of the password, in each string of each node, also catches a
            // copy that is cut short or joined to other text.
            for (const std::string* s : {&n.name, &n.description, &n.placeholder, &n.text})
                EXPECT_EQ(s->find("hunter"), std::string::npos) << n.name;
        }
        // The name tells what the next click would do, while pressed tells the present state, so
        // both change together.
        const AccessNode* toggle = named(tree, AccessRole::ToggleButton, shown ? "Hide" : "Show");
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->pressed, shown);
    }
}

TEST_F(PageTree, TheFocusedControlIsMarkedAsTabMovesIt) {
    show(screen_of<app::Screen::CreateAccount>());
    // Create Account is not a stop, as it is disabled while the form is empty. The sixth press
    // therefore wraps from Back to the first field.
    const std::vector<std::string> order{"Username",         "Show", "Password",
                                         "Confirm Password", "Back", "Username"};
    for (const auto& expected : order) {
        ui.press_key(app, ui::TAB_KEY_INDEX);
        ui.frames(app, 2);
        const AccessTree tree = tree_of_last_frame();
        std::vector<std::string> focused;
        for (const auto& n : tree.nodes)
            if (n.focused) focused.push_back(n.name);
        // Comparing whole lists also fails when no node, or more than one, is marked as focused.
        EXPECT_EQ(focused, std::vector<std::string>{expected});
    }
}

// The status line is a polite live region that keeps its id while its
// message changes, and tells success or failure besides the colour.
TEST_F(PageTree, TheStatusLineIsALiveRegionWithItsOutcome) {
    show(screen_of<app::Screen::CreateAccount>());
    // A reference into the app's own page, so changes to the form show in the next frames.
    // std::get throws if the app is not on this page, so show() has to come first.
    auto& form = std::get<app::Screen::CreateAccount>(app.screen.page).form;
    // The refusal is set on the request directly, so no server takes part.
    form.request.refuse("Username must be 4-15 characters");
    ui.frames(app, 2);
    const AccessTree first = tree_of_last_frame();
    const AccessNode* status = nullptr;
    for (const auto& n : first.nodes)
        if (n.live) status = &n;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->name, "Username must be 4-15 characters");
    EXPECT_EQ(status->outcome, Outcome::Failure);
    EXPECT_EQ(first.nodes.back().id, status->id);  // read last, under the buttons
    const std::uint32_t id = status->id;

    form.request.refuse("Password must be at least 4 characters");
    ui.frames(app, 2);
    const AccessTree second = tree_of_last_frame();
    // Looked up by the old id and not by the live flag, so a status line given a new id for its
    // new message would fail here.
    const AccessNode* again = second.find(id);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->live);
    EXPECT_EQ(again->name, "Password must be at least 4 characters");
}

// While a request runs the form says so, and its submit button is unavailable.
TEST_F(PageTree, ABusyFormSaysItConnects) {
    show(screen_of<app::Screen::CreateAccount>());
    auto& form = std::get<app::Screen::CreateAccount>(app.screen.page).form;
    // Held in a variable to the end of the test and not used to answer, so the request is still
    // waiting when the frames are drawn.
    const auto sender = form.request.start();
    ui.frames(app, 2);
    const AccessTree tree = tree_of_last_frame();
    const AccessNode* busy = named(tree, AccessRole::Busy, "Connecting to server...");
    ASSERT_NE(busy, nullptr);
    // The busy line is read last, in the same place as the status message of a finished request.
    EXPECT_EQ(tree.nodes.back().id, busy->id);
    // The page's heading has the same name, so the role is what picks out the button.
    EXPECT_FALSE(named(tree, AccessRole::Button, "Create Account")->enabled);
}

}  // namespace
