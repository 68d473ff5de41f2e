#include "app/launcher_app.hpp"

#include <utility>

#include "account_screens/account_forms.hpp"
#include "account_screens/account_menu.hpp"
#include "launcher/launcher_grid.hpp"
#include "page_chrome/page_chrome.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/widget_record.hpp"
#include "ui/widgets.hpp"

namespace {

constexpr ImU32 kWindowBackground = ui::rgb(245, 247, 255);

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void header_label(const char* text, float size, ImU32 colour) {
    ui::LabelStyle style;
    style.size = size;
    style.colour = colour;
    style.selectable = false;
    style.centred = true;
    ui::label(text, style);
}

void show_title(const char* title, const char* subtitle) {
    header_label(title, 48.f, ui::STRONG_TEXT);
    ui::vertical_space(6.f);
    header_label(subtitle, 18.f, ui::rgb(90, 90, 90));
}

// The account pages sit in their own frame below the header.
template <class Draw>
void in_account_page_frame(Draw&& draw) {
    ui::Frame frame(account_page_frame_style());
    draw();
}

}  // namespace

void show_page_header(const Screen& screen) {
    ui::vertical_space(6.f);
    std::visit(Overloaded{
                   [](const Screen::Launcher&) {
                       header_label("Welcome to", 42.f, ui::STRONG_TEXT);
                       header_label("Zelquin Ruzevu", 80.f, ui::rgb(56, 162, 234));
                       ui::vertical_space(6.f);
                   },
                   [](const Screen::AccountMenu&) {
                       show_title("Account Management",
                                  "Create an account or change your password");
                   },
                   [](const Screen::CreateAccount&) {
                       show_title("Create Account", "Join Zelquin Ruzevu to start playing!");
                   },
                   [](const Screen::ChangePassword&) {
                       show_title("Change Password", "Update your account password");
                   },
               },
               screen.page);
    ui::vertical_space(12.f);
}

void LauncherApp::update() {
    // 1. A page change requested in the previous frame takes effect now.
    if (next_screen) {
        screen = std::move(*next_screen);
        next_screen.reset();
    }
    ui::begin_widget_record();
    ui::begin_focus_frame();

    // 2. The window background covers the whole window; the page never scrolls.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kWindowBackground);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::Begin("##window_background", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();

    {
        // 3–4. The page card, stretched to cover the whole window.
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        ui::Frame card(page_card_style({avail.x - 48.f, avail.y - 48.f}));

        // 5. The header, each item centred.
        show_page_header(screen);

        // 6–7. Collect the current form's outcomes, then draw the page.
        std::visit(Overloaded{
                       [&](Screen::Launcher&) {
                           show_launcher_grid(
                               {norvel_texture, aworld_texture, emblem_texture, qorra2_texture},
                               next_screen);
                       },
                       [&](Screen::AccountMenu&) {
                           in_account_page_frame([&] { show_account_menu(next_screen); });
                       },
                       [&](Screen::CreateAccount& page) {
                           poll_outcomes(page.form);
                           in_account_page_frame(
                               [&] { show_create_account_form(page.form, next_screen); });
                       },
                       [&](Screen::ChangePassword& page) {
                           poll_outcomes(page.form);
                           in_account_page_frame(
                               [&] { show_change_password_form(page.form, next_screen); });
                       },
                   },
                   screen.page);

        // 8.
        ui::vertical_space(8.f);
    }
    ImGui::End();
    ui::end_focus_frame();
}
