// The account management menu: two equal cards side by side, their texts and
// buttons, and where each button leads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "form_test_support.hpp"
#include "ui/colours.hpp"

using app::LauncherApp;
using app::Screen;

using namespace form_test;

namespace {

// The frame that holds the label (the innermost one: frames are recorded as they end).
const ui::WidgetInfo* frame_around(const HeadlessUi& ui, const ui::WidgetInfo& item) {
    // Only the bounds are compared, edges included, and the first frame that contains the item
    // wins, so the result rests on inner frames being recorded before outer ones.
    for (const auto* frame : ui.find_all(Role::Frame))
        if (frame->min.x <= item.min.x && frame->min.y <= item.min.y &&
            item.max.x <= frame->max.x && item.max.y <= frame->max.y)
            return frame;
    return nullptr;
}

// The account page frame: the frame recorded just before the page card.
const ui::WidgetInfo& page_frame(const HeadlessUi& ui) {
    // Counting from the end makes the result independent of how many frames were recorded earlier:
    // with four frames it is the one at index 2.
    const auto frames = ui.find_all(Role::Frame);
    EXPECT_GE(frames.size(), 2u);
    return *frames[frames.size() - 2];
}

float centre_x(const ui::WidgetInfo& w) {
    return (w.min.x + w.max.x) / 2;
}
float centre_y(const ui::WidgetInfo& w) {
    return (w.min.y + w.max.y) / 2;
}

// The title is looked up twice, as the card's label and as the text of its button; button_size is
// the exact size expected of that button.
struct CardCase {
    const char* title;
    const char* description;
    ImVec2 button_size;
};
// Left to right as on the page: the width test takes the first entry as the left card and the
// second as the right one.
const CardCase kCards[] = {
    {"Create Account", "Join Zelquin Ruzevu with a new account", {200.f, 40.f}},
    {"Change Password", "Keep your account secure by updating your password", {220.f, 40.f}},
};

// Two widths are tried because cards of a fixed width could fit one of them by chance.
TEST(AccountMenu, CardsShareThePageWidthEquallyAtAnyWindowWidth) {
    for (const float window_width : {650.f, 900.f}) {
        SCOPED_TRACE(window_width);
        TestUi ui({window_width, 680.f});
        LauncherApp app;
        show(ui, app, Screen{Screen::AccountMenu{}});

        const auto& page = page_frame(ui);
        const float available = page.width() - 2 * 24.f;  // inside the frame's margins
        // The gap of 16 comes off before halving: a page 600 wide leaves 552 inside its margins,
        // so each card gets (552 - 16) / 2 = 268.
        const float card_width = (available - 16.f) / 2.f;
        std::vector<const ui::WidgetInfo*> cards;
        for (const auto& c : kCards) {
            const auto* card = frame_around(ui, ui.get(Role::Label, c.title));
            // Stops the test here, so that both entries of cards exist when they are indexed
            // below.
            ASSERT_NE(card, nullptr);
            EXPECT_NEAR(card->width(), card_width, 0.5f);
            cards.push_back(card);
        }
        EXPECT_NEAR(cards[0]->min.x, page.min.x + 24.f, 0.5f) << "the row starts at the margin";
        EXPECT_NEAR(cards[1]->min.x - cards[0]->max.x, 16.f, 0.5f);
        EXPECT_NEAR(cards[1]->max.x, page.max.x - 24.f, 0.5f) << "the row fills the page";
        // Only the centres must agree, so the cards may differ in height.
        EXPECT_NEAR(centre_y(*cards[0]), centre_y(*cards[1]), 1.f) << "centred in their row";
    }
}

TEST(AccountMenu, EachCardShowsItsTextsAndButtonCentred) {
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::AccountMenu{}});
    for (const auto& c : kCards) {
        SCOPED_TRACE(c.title);
        const auto& title = ui.get(Role::Label, c.title);
        const auto& description = ui.get(Role::Label, c.description);
        const auto& button = ui.get(Role::Button, c.title);
        const auto* card = frame_around(ui, title);
        ASSERT_NE(card, nullptr);

        EXPECT_FLOAT_EQ(title.font_size, 20.f);
        EXPECT_EQ(title.text_colour, ui::rgb(0, 0, 0));
        EXPECT_TRUE(title.selectable);
        EXPECT_FLOAT_EQ(description.font_size, 14.f);
        EXPECT_EQ(description.text_colour, ui::rgb(110, 110, 110));
        EXPECT_TRUE(description.selectable);
        // The button keeps its minimum size although its text would fit in less.
        EXPECT_FLOAT_EQ(button.width(), c.button_size.x);
        EXPECT_FLOAT_EQ(button.height(), c.button_size.y);
        EXPECT_EQ(button.text_colour, ui::rgb(255, 255, 255));
        EXPECT_FLOAT_EQ(button.font_size, 12.5f);
        EXPECT_TRUE(button.enabled);

        // Top to bottom inside the card, each centred in it.
        EXPECT_LT(title.max.y, description.min.y);
        EXPECT_LT(description.max.y, button.min.y);
        // The same pointer means the same recorded frame, as no frame is drawn between the two
        // lookups.
        EXPECT_EQ(frame_around(ui, button), card);
        for (const auto* item : {&title, &description, &button})
            EXPECT_NEAR(centre_x(*item), centre_x(*card), 1.5f) << item->label;
    }
    // "◀ Back" below the cards at the left of the page.
    const auto& back = ui.get(Role::Button, kBack);
    // y grows downwards, so Back has to start more than 16 below the button's lower edge.
    EXPECT_GT(back.min.y, ui.get(Role::Button, "Create Account").max.y + 16.f);
    EXPECT_NEAR(back.min.x, page_frame(ui).min.x + 24.f, 0.5f);
}

TEST(AccountMenu, ButtonsLeadToFreshFormsAndBackToTheLauncher) {
    struct Case {
        std::string_view button;
        std::size_t page;  // index in Screen::page
    };
    for (const Case c : {Case{"Create Account", 2}, Case{"Change Password", 3}, Case{kBack, 0}}) {
        SCOPED_TRACE(c.button);
        // Each case gets its own UI and app, so none starts from the page the previous one led to.
        TestUi ui;
        LauncherApp app;
        show(ui, app, Screen{Screen::AccountMenu{}});
        ui.click(app, Role::Button, c.button);
        EXPECT_TRUE(app.screen.is<Screen::AccountMenu>()) << "the change shows next frame";
        // The click only asks for the new page; this frame makes it current, so the index is read
        // after it.
        ui.frame(app);
        EXPECT_EQ(app.screen.page.index(), c.page);
    }
}

TEST(AccountMenu, EveryVisitToAFormStartsEmpty) {
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::AccountMenu{}});
    ui.click(app, Role::Button, "Create Account");
    ui.frame(app);
    type_into(ui, app, kUsernameHint, "someone");
    // Without text in the first form, the empty form checked at the end would prove nothing.
    ASSERT_EQ(create_form(app).username, "someone");
    create_form(app).show_password = true;
    create_form(app).request.refuse("shown before");

    ui.click(app, Role::Button, kBack);
    ui.frame(app);
    show(ui, app, Screen{Screen::AccountMenu{}});
    ui.click(app, Role::Button, "Create Account");
    ui.frame(app);

    // Fetched anew because the first form went away when another page replaced the one that held
    // it.
    const auto& form = create_form(app);
    EXPECT_EQ(form.username, "");
    EXPECT_FALSE(form.show_password);
    EXPECT_FALSE(form.request.status().has_value());
    EXPECT_EQ(ui.get(Role::TextField, kUsernameHint).text, "");
    EXPECT_FALSE(has_label(ui, "shown before"));
}

}  // namespace
