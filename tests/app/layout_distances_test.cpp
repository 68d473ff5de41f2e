// Vertical distances between the widgets of every page, as the page designs
// give them: each explicit gap sits on top of one item spacing (3 points)
// between the two items it separates, and is the whole distance where it
// opens or closes a column. The numbers are written out from the design,
// not computed the way the pages compute them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "ui/focus.hpp"

using app::LauncherApp;
using app::Screen;

using testing_support::HeadlessUi;
using ui::Role;
using ui::WidgetInfo;

namespace {

// The last two are the create-account page again, once with a status line and once while a request
// is running, because those rows of widgets appear only then.
enum class Page { Launcher, Menu, Create, Change, CreateWithStatus, CreateBusy };
// A distance may run between any two edges, so the same table covers gaps, inner margins and the
// height of a frame.
enum class Edge { Top, Bottom };

// A widget named the way a reader of the design names it:
//   "label:TEXT", "button:TEXT", "field:HINT", "toggle:TEXT", "image:ID",
//   "spinner", "card" (the page card), "page frame" (the account page
//   frame), "frame around:label:TEXT" (the innermost frame holding it).
struct Distance {
    // The state the window is brought into before either name is looked up.
    Page page;
    const char* from;
    Edge from_edge;
    const char* to;
    Edge to_edge;
    // Measured from the first edge down to the second, so it is positive when the second lies
    // lower. The sums keep the parts of the design apart: 6 + 12 + S is a gap of 6, a gap of 12
    // and one item spacing, 21 points together.
    float points;
    // Printed in the trace of a failing row, to tell which rule of the design the number comes
    // from.
    const char* why;
};

constexpr float S = 3.f;  // the theme's vertical item spacing

// clang-format off
const Distance kDistances[] = {
    // The launcher page: header, grid, and the column inside a tile.
    {Page::Launcher, "card", Edge::Top, "label:Welcome to", Edge::Top, 24 + 6, "card margin, 6 above the header"},
    {Page::Launcher, "label:Welcome to", Edge::Bottom, "label:Zelquin Ruzevu", Edge::Top, S, "directly below"},
    {Page::Launcher, "label:Zelquin Ruzevu", Edge::Bottom, "frame around:label:Login with Handheld", Edge::Top, 6 + 12 + S, "6 after the name, 12 closing the header"},
    {Page::Launcher, "frame around:label:Login with Handheld", Edge::Top, "image:norvel_png", Edge::Top, 18 + 8, "tile margin, 8 above the picture"},
    {Page::Launcher, "image:norvel_png", Edge::Bottom, "label:Login with Handheld", Edge::Top, 10 + S, "10 above the title"},
    {Page::Launcher, "label:Login with Handheld", Edge::Bottom, "label:Original experience", Edge::Top, 4 + S, "4 above the subtitle"},
    {Page::Launcher, "label:Original experience", Edge::Bottom, "button:Launch Zelquin Sync", Edge::Top, 10 + S, "10 above the button"},
    {Page::Launcher, "frame around:label:Login with Handheld", Edge::Top, "frame around:label:Login with Handheld", Edge::Bottom, 180 + 18 + 18, "content at least 180 high"},
    {Page::Launcher, "frame around:label:Login with Handheld", Edge::Bottom, "frame around:label:Account Management", Edge::Top, 24, "grid row spacing"},
    {Page::Launcher, "image:aworld_png", Edge::Bottom, "label:Login without Handheld", Edge::Top, 10 + S, "same column in every tile"},
    {Page::Launcher, "label:Emulate Handheld", Edge::Bottom, "label:Zelquin handhelds in your web browser", Edge::Top, 4 + S, "same column in every tile"},

    // The account menu: header, page frame, the two cards, Back.
    {Page::Menu, "card", Edge::Top, "label:Account Management", Edge::Top, 24 + 6, "card margin, 6 above the title"},
    {Page::Menu, "label:Account Management", Edge::Bottom, "label:Create an account or change your password", Edge::Top, 6 + S, "6 between title and subtitle"},
    {Page::Menu, "label:Create an account or change your password", Edge::Bottom, "page frame", Edge::Top, 12 + S, "12 closing the header"},
    {Page::Menu, "page frame", Edge::Top, "frame around:button:Change Password", Edge::Top, 20 + 4, "frame margin, 4 above the cards (the taller card)"},
    {Page::Menu, "frame around:button:Change Password", Edge::Top, "label:Change Password", Edge::Top, 16 + 4, "card margin, 4 above the title"},
    {Page::Menu, "label:Change Password", Edge::Bottom, "label:Keep your account secure by updating your password", Edge::Top, 4 + S, "4 above the description"},
    {Page::Menu, "label:Keep your account secure by updating your password", Edge::Bottom, "button:Change Password", Edge::Top, 12 + S, "12 above the button"},
    {Page::Menu, "button:Change Password", Edge::Bottom, "frame around:button:Change Password", Edge::Bottom, 16, "the button closes the card"},
    {Page::Menu, "label:Create Account", Edge::Bottom, "label:Join Zelquin Ruzevu with a new account", Edge::Top, 4 + S, "same column in both cards"},
    {Page::Menu, "label:Join Zelquin Ruzevu with a new account", Edge::Bottom, "button:Create Account", Edge::Top, 12 + S, "same column in both cards"},
    {Page::Menu, "frame around:button:Change Password", Edge::Bottom, "button:\xE2\x97\x80 Back", Edge::Top, 16 + S, "16 below the cards"},

    // The create-account form.
    {Page::Create, "label:Join Zelquin Ruzevu to start playing!", Edge::Bottom, "page frame", Edge::Top, 12 + S, "12 closing the header"},
    {Page::Create, "page frame", Edge::Top, "label:Username", Edge::Top, 20, "frame margin"},
    {Page::Create, "label:Username", Edge::Bottom, "field:4\xE2\x80\x93" "15 letters, numbers, spaces", Edge::Top, S, "label directly above its field"},
    {Page::Create, "field:4\xE2\x80\x93" "15 letters, numbers, spaces", Edge::Bottom, "toggle:Show", Edge::Top, 10 + S, "10 after a field"},
    {Page::Create, "toggle:Show", Edge::Bottom, "field:4+ ASCII characters", Edge::Top, S, "the label row directly above its field"},
    {Page::Create, "field:4+ ASCII characters", Edge::Bottom, "label:Confirm Password", Edge::Top, 10 + S, "10 after a field"},
    {Page::Create, "label:Confirm Password", Edge::Bottom, "field:Re-enter your password", Edge::Top, S, "label directly above its field"},
    {Page::Create, "field:Re-enter your password", Edge::Bottom, "button:\xE2\x97\x80 Back", Edge::Top, 20 + S, "20 after the last field"},
    {Page::CreateWithStatus, "button:\xE2\x97\x80 Back", Edge::Bottom, "label:shown status", Edge::Top, 10 + S, "10 above the status"},
    {Page::CreateBusy, "button:\xE2\x97\x80 Back", Edge::Bottom, "spinner", Edge::Top, 10 + S, "10 above the spinner row"},

    // The change-password form: four fields, the same gaps.
    {Page::Change, "page frame", Edge::Top, "label:Username", Edge::Top, 20, "frame margin"},
    {Page::Change, "field:Your username", Edge::Bottom, "toggle:Show", Edge::Top, 10 + S, "10 after a field"},
    {Page::Change, "toggle:Show", Edge::Bottom, "field:Current password", Edge::Top, S, "the label row directly above its field"},
    {Page::Change, "field:Current password", Edge::Bottom, "label:New Password", Edge::Top, 10 + S, "10 after a field"},
    {Page::Change, "field:4+ ASCII characters", Edge::Bottom, "label:Confirm New Password", Edge::Top, 10 + S, "10 after a field"},
    {Page::Change, "field:Re-enter new password", Edge::Bottom, "button:\xE2\x97\x80 Back", Edge::Top, 20 + S, "20 after the last field"},
};
// clang-format on

bool starts_with(std::string_view s, std::string_view prefix) {
    // substr shortens the count to what is there, so a text shorter than the prefix compares
    // unequal and needs no length check.
    return s.substr(0, prefix.size()) == prefix;
}

// Touching edges count as inside, so a widget that fills its frame is still held by it, and a box
// contains itself.
bool contains(const WidgetInfo& outer, const WidgetInfo& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.max.x >= inner.max.x &&
           outer.max.y >= inner.max.y;
}

// Turns a name from the table into the widget drawn in the last frame. Whatever cannot be found
// gives null, which the caller has to check before it reads an edge.
const WidgetInfo* resolve(const HeadlessUi& ui, std::string_view name) {
    const auto frames = ui.find_all(Role::Frame);
    // Frames are recorded when they close, inner ones first, so the card that encloses everything
    // is the last.
    if (name == "card") return frames.empty() ? nullptr : frames.back();
    // The account page frame closes just before the card. This holds for the account pages only:
    // on the launcher page the same place in the list belongs to another frame. The size check
    // keeps the subtraction from wrapping below zero.
    if (name == "page frame") return frames.size() < 2 ? nullptr : frames[frames.size() - 2];
    if (name == "spinner") {
        // The spinner has no text to look it up by, so the first one drawn is taken.
        const auto spinners = ui.find_all(Role::Spinner);
        return spinners.empty() ? nullptr : spinners.front();
    }
    if (starts_with(name, "frame around:")) {
        // The prefix is 13 characters long, and what follows is a complete name again: "frame
        // around:label:Account Management" first looks up "label:Account Management".
        const WidgetInfo* inner = resolve(ui, name.substr(13));
        // Without the inner widget there is nothing to enclose, so the failure is passed on as
        // null.
        if (!inner) return nullptr;
        // The card and the page frame also surround the widget, so the smallest area among the
        // frames that contain it picks the innermost. Of two equally large frames the first one
        // recorded is kept.
        const WidgetInfo* best = nullptr;
        for (const WidgetInfo* f : frames)
            if (contains(*f, *inner) &&
                (!best || f->width() * f->height() < best->width() * best->height()))
                best = f;
        return best;
    }
    // Each prefix ends in its colon and none begins another, so the order of this table does not
    // matter. A new kind of widget in the distances needs a row here.
    const struct {
        std::string_view prefix;
        Role role;
    } kinds[] = {{"label:", Role::Label},
                 {"button:", Role::Button},
                 {"field:", Role::TextField},
                 {"toggle:", Role::Toggle},
                 {"image:", Role::Image}};
    // The rest after the prefix is matched against the widget's text: "button:Change Password"
    // looks for a button, and so passes over the title label with the same words.
    for (const auto& kind : kinds)
        if (starts_with(name, kind.prefix))
            return ui.find(kind.role, name.substr(kind.prefix.size()));
    // A name with an unknown or misspelt prefix ends here and fails the test as a missing widget.
    return nullptr;
}

// y grows downwards, so the top edge is the smaller value.
float edge(const WidgetInfo& w, Edge e) {
    return e == Edge::Top ? w.min.y : w.max.y;
}

// Brings a new app to the wanted page and state and draws it, so that the widgets can be looked up
// afterwards.
void open(HeadlessUi& ui, LauncherApp& app, Page page) {
    switch (page) {
        // A new app starts on the launcher page, so there is nothing to request.
        case Page::Launcher:
            break;
        case Page::Menu:
            app.next_screen = Screen{Screen::AccountMenu{}};
            break;
        // All three share one page and differ only in what is done to the form's request before
        // the page is shown.
        case Page::Create:
        case Page::CreateWithStatus:
        case Page::CreateBusy: {
            // The form is prepared before it is handed to the app, so the status or the spinner is
            // there from the page's first frame.
            Screen screen{Screen::CreateAccount{}};
            auto& form = std::get<Screen::CreateAccount>(screen.page).form;
            // Refusing the request puts the message in the status line without any server taking
            // part.
            if (page == Page::CreateWithStatus) form.request.refuse("shown status");
            // Only the running state is wanted here, so the result of start() is dropped on
            // purpose.
            if (page == Page::CreateBusy) (void)form.request.start();
            app.next_screen = std::move(screen);
            break;
        }
        case Page::Change:
            app.next_screen = Screen{Screen::ChangePassword{}};
            break;
    }
    ui.frames(app, 3);  // the page change, then the layout settled
}

// Each row opens its own window, so no row depends on the order of the table. A wrong distance
// lets the later rows run, but a missing widget ends the whole test, because ASSERT returns from
// it.
TEST(LayoutDistances, EveryPageKeepsTheDesignedVerticalGaps) {
    for (const Distance& d : kDistances) {
        SCOPED_TRACE(std::string(d.from) + " -> " + d.to + " (" + d.why + ")");
        HeadlessUi ui;
        LauncherApp app;
        open(ui, app, d.page);
        const WidgetInfo* from = resolve(ui, d.from);
        const WidgetInfo* to = resolve(ui, d.to);
        // The edges are read through these pointers below, so null has to stop the test first; the
        // message gives the name that was not found.
        ASSERT_NE(from, nullptr) << "no " << d.from;
        ASSERT_NE(to, nullptr) << "no " << d.to;
        // The tolerance takes up half a point of rounding but not a whole point. For the tile's
        // height the sum is 180 + 18 + 18 = 216, so 216.5 passes and 217 fails.
        EXPECT_NEAR(edge(*to, d.to_edge) - edge(*from, d.from_edge), d.points, 0.51f);
    }
}

// Toggle and label may differ in height, so their middles are compared and not their top edges.
// The distances above do not cover this, since they start from the toggle and never from the label
// beside it.
TEST(LayoutDistances, TheShowToggleIsCentredOnItsLabelsRow) {
    for (const Page page : {Page::Create, Page::Change}) {
        HeadlessUi ui;
        LauncherApp app;
        open(ui, app, page);
        const WidgetInfo& toggle = ui.get(Role::Toggle, "Show");
        // The toggle shares its row with the first password label, which is worded differently on
        // the two forms.
        const WidgetInfo& label =
            ui.get(Role::Label, page == Page::Create ? "Password" : "Old Password");
        EXPECT_NEAR((toggle.min.y + toggle.max.y) / 2, (label.min.y + label.max.y) / 2, 0.51f);
    }
}

}  // namespace
