#include "pages/account/account_menu.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "i18n/translate.hpp"
#include "pages/account/change_password_form.hpp"
#include "pages/account/create_account_form.hpp"
#include "pages/frame/page_chrome.hpp"
#include "ui/access_note.hpp"
#include "ui/colours.hpp"
#include "ui/frame.hpp"
#include "ui/layout_direction.hpp"
#include "ui/widgets.hpp"

using pages::frame::account_page_frame_style;
using pages::frame::back_button;
using pages::frame::Navigation;
using pages::frame::PageTitle;
using pages::frame::show_page_title;

namespace pages::account {
namespace {

constexpr PageTitle kTitle{N_("Account Management"),
                           N_("Create an account or change your password")};
constexpr float kCardGap = 16.f;
constexpr float kTitleSize = 20.f;
constexpr float kDescriptionSize = 14.f;

struct MenuCard {
    const char* title;  // also the button's text
    const char* description;
    ImVec2 button_min_size;
    ImU32 button_fill;
};

const std::array<MenuCard, 2> kCards{{
    {N_("Create Account"),
     N_("Join Zelquin Ruzevu with a new account"),
     {200.f, 40.f},
     ui::SUCCESS_GREEN},
    {N_("Change Password"),
     N_("Keep your account secure by updating your password"),
     {220.f, 40.f},
     ui::FAILURE_PINK},
}};

ui::FrameStyle card_frame_style(float card_width) {
    ui::FrameStyle style;
    style.inner = ui::Margins::symmetric(18.f, 16.f);
    style.fill = ui::rgb(250, 252, 255);
    style.outline = ui::PANEL_OUTLINE;
    style.corner_radius = 12.f;
    // Both cards are exactly as wide as computed, whatever their texts.
    style.fixed_content_width = card_width - style.inner.left - style.inner.right;
    return style;
}

ui::ButtonStyle card_button_style(const MenuCard& card) {
    ui::ButtonStyle style;
    style.text_colour = ui::WHITE;
    style.fill = card.button_fill;
    style.outline = ui::premultiplied_over(ui::BUTTON_OUTLINE_PREMULTIPLIED, card.button_fill);
    style.outline_width = 1.f;
    style.corner_radius = 8.f;
    style.min_size = card.button_min_size;
    style.centred = true;
    return style;
}

// The height of a card's content at the given content width, as card_contents
// lays it out: needed before drawing so that the row can centre the cards.
float card_content_height(const MenuCard& card, float content_width) {
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float title = ui::label_size(i18n::tr(card.title), kTitleSize, content_width).y;
    const float description =
        ui::label_size(i18n::tr(card.description), kDescriptionSize, content_width).y;
    const float button = ui::button_size(i18n::tr(card.title), card_button_style(card)).y;
    // Each space sits on top of the item spacing between the items it separates.
    return 4.f + title + (4.f + spacing) + description + (12.f + spacing) + button;
}

// Returns true when the card's button was activated.
bool card_contents(const MenuCard& card) {
    ui::vertical_space(4.f);
    ui::LabelStyle title;
    title.size = kTitleSize;
    title.colour = ui::STRONG_TEXT;
    title.centred = true;
    ui::label(i18n::tr(card.title), title);
    ui::vertical_space(4.f);
    ui::LabelStyle description;
    description.size = kDescriptionSize;
    description.colour = ui::SECONDARY_TEXT;
    description.centred = true;
    ui::label(i18n::tr(card.description), description);
    ui::vertical_space(12.f);
    return ui::button(i18n::tr(card.title), card_button_style(card));
}

}  // namespace

void show_account_menu_header() {
    show_page_title(kTitle);
}

void show_account_menu(Navigation& navigation) {
    const ui::Frame frame(account_page_frame_style());
    const ui::RegionWidth page(ImGui::GetContentRegionAvail().x);
    ui::vertical_space(4.f);

    const float available = ImGui::GetContentRegionAvail().x;
    const float card_width = (available - kCardGap) / 2.f;
    const ui::FrameStyle frame_style = card_frame_style(card_width);
    const float content_width = *frame_style.fixed_content_width;

    // One row, the cards centred vertically against the taller one.
    std::array<float, kCards.size()> heights{};
    for (std::size_t i = 0; i < kCards.size(); ++i)
        heights[i] = card_content_height(kCards[i], content_width);
    const float tallest = *std::max_element(heights.begin(), heights.end());
    const ImVec2 row = ImGui::GetCursorScreenPos();

    std::array<bool, kCards.size()> activated{};
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        // The first card stands at the start edge: the right, right to left.
        const std::size_t place = ui::right_to_left() ? kCards.size() - 1 - i : i;
        ImGui::SetCursorScreenPos({row.x + static_cast<float>(place) * (card_width + kCardGap),
                                   row.y + std::floor((tallest - heights[i]) / 2.f)});
        ImGui::PushID(static_cast<int>(i));
        {
            ui::RegionWidth card_area(card_width);
            // A group to a screen reader: named by its title, described by its text.
            ui::AccessGroup group(i18n::tr(kCards[i].title), i18n::tr(kCards[i].description));
            ui::Frame card(frame_style);
            activated[i] = card_contents(kCards[i]);
        }
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(row);
    ImGui::Dummy({available, tallest + frame_style.inner.top + frame_style.inner.bottom});

    ui::vertical_space(16.f);
    back_button(navigation);

    // Every form opened is new and empty, with a channel of its own.
    if (activated[0]) navigation.go_to<CreateAccountPage>();
    if (activated[1]) navigation.go_to<ChangePasswordPage>();
}

}  // namespace pages::account
