// Everything fits the 650 × 680 window in one language (FIT_LANGUAGE, its
// catalogs in LOCALE_FOLDER; ctest runs this once per language): every page
// is drawn headless and the widget record is checked. A text must lie inside
// the frame (tile, card, page frame, card of the page) it was drawn in, a
// field's hint inside the field, a button's text inside the button, nothing
// may overlap anything else, and nothing may leave the window. The first
// text that breaks a rule is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_app.hpp"
#include "i18n/translate.hpp"
#include "support/headless_ui.hpp"
#include "ui/frame.hpp"
#include "ui/layout_direction.hpp"
#include "ui/widgets.hpp"

using app::LauncherApp;
using app::Screen;
using testing_support::HeadlessUi;
using ui::Role;
using ui::WidgetInfo;

namespace {

constexpr float kWindowWidth = 650.f, kWindowHeight = 680.f;
constexpr float kFieldPadding = 4.f;   // a text field's inner margin, left and right
constexpr float kButtonPadding = 4.f;  // a button's text margin, left and right

std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

enum class Page { Launcher, Menu, Create, Change, CreateBusy, CreateRefused, ChangeRefused };

struct PageCase {
    const char* name;
    Page page;
};

const PageCase kPages[] = {
    {"launcher", Page::Launcher},
    {"account menu", Page::Menu},
    {"create-account form", Page::Create},
    {"change-password form", Page::Change},
    {"form waiting for the server", Page::CreateBusy},
    {"create form with the longest refusal", Page::CreateRefused},
    {"change form with a connection failure", Page::ChangeRefused},
};

void open(HeadlessUi& ui, LauncherApp& app, Page page) {
    switch (page) {
        case Page::Launcher:
            break;
        case Page::Menu:
            app.next_screen = Screen{Screen::AccountMenu{}};
            break;
        case Page::Create:
        case Page::CreateBusy:
        case Page::CreateRefused: {
            Screen screen{Screen::CreateAccount{}};
            auto& form = std::get<Screen::CreateAccount>(screen.page).form;
            if (page == Page::CreateBusy) (void)form.request.start();
            if (page == Page::CreateRefused)
                form.request.refuse(
                    i18n::tr("Username may contain letters, numbers, and spaces only"));
            app.next_screen = std::move(screen);
            break;
        }
        case Page::Change:
        case Page::ChangeRefused: {
            Screen screen{Screen::ChangePassword{}};
            auto& form = std::get<Screen::ChangePassword>(screen.page).form;
            if (page == Page::ChangeRefused) form.request.refuse(i18n::tr("Connection failed"));
            app.next_screen = std::move(screen);
            break;
        }
    }
    // The page change, glyphs the fonts lacked added, the layout settled.
    for (int i = 0; i < 4; ++i) {
        ui.frame(app);
        ui.fonts().add_noted_glyphs();
    }
}

bool inside(const WidgetInfo& outer, const WidgetInfo& inner) {
    constexpr float e = 0.01f;
    return outer.min.x <= inner.min.x + e && outer.min.y <= inner.min.y + e &&
           outer.max.x >= inner.max.x - e && outer.max.y >= inner.max.y - e;
}

bool overlap(const WidgetInfo& a, const WidgetInfo& b) {
    constexpr float e = 0.01f;
    return a.min.x < b.max.x - e && b.min.x < a.max.x - e && a.min.y < b.max.y - e &&
           b.min.y < a.max.y - e;
}

// The smallest frame that holds the widget's top left corner: the one it
// was drawn in.
const WidgetInfo* frame_of(const std::vector<const WidgetInfo*>& frames, const WidgetInfo& w) {
    const WidgetInfo* best = nullptr;
    for (const WidgetInfo* f : frames) {
        if (f == &w) continue;
        const bool holds =
            f->min.x <= w.min.x && f->min.y <= w.min.y && f->max.x > w.min.x && f->max.y > w.min.y;
        if (holds && (!best || f->width() * f->height() < best->width() * best->height())) best = f;
    }
    return best;
}

std::string what(const WidgetInfo& w) {
    static const char* const roles[] = {"label", "button",  "field", "toggle",
                                        "image", "spinner", "frame"};
    return std::string(roles[static_cast<int>(w.role)]) + " \"" + w.label + "\"";
}

// The first broken rule among the widgets, or nothing; runs inside a frame
// (texts are measured as they are drawn).
std::string misfit_in(const std::vector<WidgetInfo>& widgets) {
    std::vector<const WidgetInfo*> frames;
    for (const WidgetInfo& w : widgets)
        if (w.role == Role::Frame) frames.push_back(&w);
    for (const WidgetInfo& w : widgets) {
        if (w.min.x < 0.f || w.min.y < 0.f || w.max.x > kWindowWidth || w.max.y > kWindowHeight)
            return what(w) + " leaves the window";
        if (w.role == Role::Frame) continue;
        const WidgetInfo* frame = frame_of(frames, w);
        if (!frame) return what(w) + " is drawn outside every frame";
        if (!inside(*frame, w)) return what(w) + " runs out of its frame";
        if (w.role == Role::TextField || w.role == Role::Button) {
            const float padding = w.role == Role::TextField ? kFieldPadding : kButtonPadding;
            const float text = ui::label_size(w.label, w.font_size, FLT_MAX).x;
            if (text > w.width() - 2 * padding + 0.5f)
                return what(w) + " is clipped: its text is " + std::to_string(text) +
                       " points wide in " + std::to_string(w.width());
        }
    }
    for (std::size_t i = 0; i < widgets.size(); ++i)
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
            const WidgetInfo& a = widgets[i];
            const WidgetInfo& b = widgets[j];
            if (a.role == Role::Frame || b.role == Role::Frame) continue;
            if (overlap(a, b)) return what(a) + " overlaps " + what(b);
        }
    return {};
}

// The first broken rule on the page last drawn, or nothing.
std::string first_misfit(HeadlessUi& ui) {
    const std::vector<WidgetInfo> widgets = ui.widgets();
    std::string misfit;
    ui.frame([&] { misfit = misfit_in(widgets); });
    return misfit;
}

TEST(EverythingFits, EveryPageInTheLanguage) {
    const std::string language = env("FIT_LANGUAGE", "en");
    const std::string folder = env("LOCALE_FOLDER", "locale");
    if (language != "en") {
        const auto present = i18n::catalogs_in(folder);
        ASSERT_NE(std::find(present.begin(), present.end(), language), present.end())
            << "no catalog for " << language << " in " << folder;
    }
    i18n::start_translations(folder, language);
    if (language != "en") {
        ASSERT_STRNE(i18n::tr("Account Management"), "Account Management")
            << "the catalog is not read";
    }
    for (const PageCase& page : kPages) {
        SCOPED_TRACE(std::string(page.name) + " in " + language);
        HeadlessUi ui;
        ui::set_layout_direction(ui.context(), i18n::current_language().right_to_left
                                                   ? ui::LayoutDirection::RightToLeft
                                                   : ui::LayoutDirection::LeftToRight);
        LauncherApp app;
        open(ui, app, page.page);
        ASSERT_FALSE(ui.widgets().empty());
        const std::string misfit = first_misfit(ui);
        ASSERT_TRUE(misfit.empty()) << misfit;
    }
}

// The rules themselves, on a page made to break each of them once.
struct RuleCase {
    const char* broken;
    void (*draw)();
    const char* expected;
};

void in_frame(void (*content)()) {
    ui::FrameStyle style;
    style.inner = ui::Margins::all(10.f);
    const ui::Frame frame(style);
    content();
}

TEST(EverythingFits, TheCheckNamesTheFirstMisfit) {
    const RuleCase cases[] = {
        {"nothing", [] { in_frame([] { ui::label("Fits"); }); }, ""},
        {"a text wider than its frame",
         [] {
             ui::FrameStyle style;
             style.inner = ui::Margins::all(10.f);
             style.fixed_content_width = 40.f;  // as a tile's or a card's
             const ui::Frame frame(style);
             ui::button("A button far wider than forty points", ui::ButtonStyle{});
         },
         "button \"A button far wider than forty points\" runs out of its frame"},
        {"a hint longer than its field",
         [] {
             in_frame([] {
                 std::string text;
                 ui::TextFieldStyle style;
                 style.hint = "A hint that is much longer than the narrow field it is shown in";
                 style.width = 120.f;
                 ui::text_field("f", text, style);
             });
         },
         "field \"A hint that is much longer than the narrow field it is shown in\" is clipped"},
        {"two texts on one place",
         [] {
             in_frame([] {
                 ui::label("First");
                 ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 10.f);
                 ui::label("Second");
             });
         },
         "label \"First\" overlaps label \"Second\""},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.broken);
        HeadlessUi ui;
        ui.frame([&] { c.draw(); });
        const std::string misfit = first_misfit(ui);
        EXPECT_EQ(misfit.substr(0, std::string_view(c.expected).size()), c.expected) << misfit;
        EXPECT_EQ(misfit.empty(), std::string_view(c.expected).empty()) << misfit;
    }
}

}  // namespace
