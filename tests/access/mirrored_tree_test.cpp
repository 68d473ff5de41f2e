// The accessibility tree of the right-to-left window: read in the same
// order as the left-to-right one, which on screen runs from the right within
// each row; the user-name and password fields tell that their text reads
// left to right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "tree_reading.hpp"
#include "ui/focus.hpp"
#include "ui/layout_direction.hpp"

using accessibility::AccessNode;
using accessibility::AccessRole;
using accessibility::AccessTree;
using testing_support::HeadlessUi;
using tree_reading::outline;
using tree_reading::tree_of_last_frame;

namespace {

// Draws each page in both layout directions and compares the accessibility trees that come out.
// tree_in makes a new HeadlessUi and LauncherApp for each tree and returns it by value, so two
// trees can be held side by side. The first test pairs equal outlines with a walk over the bounds,
// since an equal order alone says nothing of where things stand on screen; the second reads a flag
// on the text fields.
template <class Page>
app::Screen screen_of() {
    app::Screen screen;
    screen.page.emplace<Page>();
    return screen;
}

AccessTree tree_in(ui::LayoutDirection direction, app::Screen (*screen)()) {
    HeadlessUi ui;
    ui::set_layout_direction(ui.context(), direction);
    // This call takes no context, so the focus is not tied to the ui made above; resetting it
    // gives each tree the same start.
    ui::set_focus(0);
    app::LauncherApp app;
    app.next_screen = screen();
    ui.frames(app, 3);
    return tree_of_last_frame();
}

struct PageCase {
    const char* page;
    app::Screen (*screen)();
};

// The second test picks the two form pages by index, 2 and 3, so their places in this list matter.
const PageCase kPages[] = {
    {"launcher", screen_of<app::Screen::Launcher>},
    {"account menu", screen_of<app::Screen::AccountMenu>},
    {"create account", screen_of<app::Screen::CreateAccount>},
    {"change password", screen_of<app::Screen::ChangePassword>},
};

TEST(MirroredTree, ReadFromTheRightInTheSameOrder) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.page);
        const AccessTree ltr = tree_in(ui::LayoutDirection::LeftToRight, c.screen);
        const AccessTree rtl = tree_in(ui::LayoutDirection::RightToLeft, c.screen);
        EXPECT_EQ(outline(rtl), outline(ltr));
        // Top to bottom, and right to left within a row: the groups (tiles,
        // cards) one after another, and the controls one after another.
        int same_row_steps = 0;
        // Groups and controls are walked apart because a button lies inside its group's box,
        // neither below it nor to its left.
        for (const bool groups : {true, false}) {
            const AccessNode* previous = nullptr;
            for (const AccessNode& n : rtl.nodes) {
                if ((n.role == AccessRole::Group) != groups) continue;
                if (!groups && !n.focusable && n.role != AccessRole::Button) continue;
                if (previous) {
                    const bool lower_row =
                        n.bounds.y >= previous->bounds.y + previous->bounds.height / 2;
                    // With the previous node at x 400, one 180 wide at x 200 ends at 380 and
                    // passes.
                    const bool same_row_left =
                        n.bounds.y < previous->bounds.y + previous->bounds.height &&
                        n.bounds.x + n.bounds.width <= previous->bounds.x;
                    same_row_steps += same_row_left;
                    EXPECT_TRUE(lower_row || same_row_left)
                        << previous->name << " is read before " << n.name;
                }
                previous = &n;
            }
        }
        // A page stacked in a single column would pass on lower_row alone, so at least one
        // side-by-side step is required.
        EXPECT_GT(same_row_steps, 0) << "no row read from the right";
    }
}

TEST(MirroredTree, FieldsTellTheirTextReadsLeftToRight) {
    for (const auto direction :
         {ui::LayoutDirection::LeftToRight, ui::LayoutDirection::RightToLeft})
        for (const PageCase& c : {kPages[2], kPages[3]}) {
            SCOPED_TRACE(c.page);
            const AccessTree tree = tree_in(direction, c.screen);
            int fields = 0;
            for (const AccessNode& n : tree.nodes) {
                if (n.role != AccessRole::TextField && n.role != AccessRole::PasswordField)
                    continue;
                ++fields;
                // The flag marks a departure from the window's direction: it must be false in a
                // left-to-right window, though the text reads the same way there.
                EXPECT_EQ(n.left_to_right_text, direction == ui::LayoutDirection::RightToLeft)
                    << n.name;
            }
            // Keeps the loop from passing on a tree without fields; the create account page has
            // exactly three.
            EXPECT_GE(fields, 3);
        }
}

}  // namespace
