#include "app/launcher_app.hpp"

#include <utility>

#include "account_screens/account_menu.hpp"
#include "launcher/launcher_grid.hpp"
#include "page_chrome/page_chrome.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/selectable_text.hpp"
#include "ui/widget_record.hpp"
#include "ui/widgets.hpp"

namespace app {

using page_chrome::Navigation;
using page_chrome::page_card_style;
using page_chrome::PageId;

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

Screen screen_for(PageId page) {
    switch (page) {
        case PageId::Launcher:
            return Screen{Screen::Launcher{}};
        case PageId::AccountMenu:
            return Screen{Screen::AccountMenu{}};
        case PageId::CreateAccount:
            return Screen{Screen::CreateAccount{}};
        case PageId::ChangePassword:
            return Screen{Screen::ChangePassword{}};
    }
    return Screen{};
}

void show_page_header(const Screen& screen) {
    ui::vertical_space(6.f);
    std::visit(
        Overloaded{
            [](const Screen::Launcher&) { launcher::show_launcher_header(); },
            [](const Screen::AccountMenu&) { account_screens::show_account_menu_header(); },
            [](const Screen::CreateAccount&) { account_screens::show_create_account_header(); },
            [](const Screen::ChangePassword&) { account_screens::show_change_password_header(); },
        },
        screen.page);
    ui::vertical_space(12.f);
}

void LauncherApp::update() {
    // A page change asked for in the previous frame takes effect now.
    if (next_screen) {
        screen = std::move(*next_screen);
        next_screen.reset();
        ui::clear_text_selection();
    }
    ui::begin_widget_record();
    ui::begin_focus_frame();

    // One toolkit window covers the whole window; the page never scrolls. It
    // draws no background of its own: the frame is cleared to the window
    // background colour before anything is drawn, and a second, identical
    // layer over every pixel would only cost a software renderer its time.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::Begin("##window_background", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();

    Navigation navigation;
    {
        // The page card, stretched to cover the whole window.
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        ui::Frame card(page_card_style({avail.x - 48.f, avail.y - 48.f}));

        // The header, each item centred; then the page, which draws its own
        // frame and, on a form, first takes its request's outcomes.
        show_page_header(screen);
        std::visit(
            Overloaded{
                [&](Screen::Launcher&) { launcher::show_launcher_grid(tile_textures, navigation); },
                [&](Screen::AccountMenu&) { account_screens::show_account_menu(navigation); },
                [&](Screen::CreateAccount& page) {
                    account_screens::show_create_account_form(page.form, navigation);
                },
                [&](Screen::ChangePassword& page) {
                    account_screens::show_change_password_form(page.form, navigation);
                },
            },
            screen.page);

        // Space below the page's content.
        ui::vertical_space(8.f);
    }
    ImGui::End();
    ui::end_focus_frame();

    // The page asked for stays pending until the next frame starts.
    if (const auto page = navigation.requested()) next_screen = screen_for(*page);
}

}  // namespace app
