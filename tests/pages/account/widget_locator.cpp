// Prints where each widget of a page is drawn in the 650 × 680 window, as
// the real per-frame update lays it out: one line per widget, tab-separated:
// role, label (the hint for text fields), left, top, right, bottom.
// The real-window tests use it to find what a player would click.
//
//   account_widget_locator launcher|menu|create|change
#include <cstdio>
#include <string_view>

#include "support/headless_ui.hpp"

using app::LauncherApp;
using app::Screen;

namespace {

const char* role_name(ui::Role role) {
    switch (role) {
        case ui::Role::Label:
            return "label";
        case ui::Role::Button:
            return "button";
        case ui::Role::TextField:
            return "field";
        case ui::Role::Toggle:
            return "toggle";
        case ui::Role::Image:
            return "image";
        case ui::Role::Spinner:
            return "spinner";
        case ui::Role::Frame:
            return "frame";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view page = argc == 2 ? argv[1] : "";
    LauncherApp app;
    if (page == "menu")
        app.next_screen = Screen{Screen::AccountMenu{}};
    else if (page == "create")
        app.next_screen = Screen{Screen::CreateAccount{}};
    else if (page == "change")
        app.next_screen = Screen{Screen::ChangePassword{}};
    else if (page != "launcher") {
        std::fprintf(stderr, "usage: account_widget_locator launcher|menu|create|change\n");
        return 2;
    }
    testing_support::HeadlessUi ui;
    ui.frames(app, 3);  // the page change, then the layout settled
    for (const auto& w : ui.widgets())
        std::printf("%s\t%s\t%.0f\t%.0f\t%.0f\t%.0f\n", role_name(w.role), w.label.c_str(), w.min.x,
                    w.min.y, w.max.x, w.max.y);
    return 0;
}
