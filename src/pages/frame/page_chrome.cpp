#include "pages/frame/page_chrome.hpp"

#include "i18n/translate.hpp"
#include "ui/access_note.hpp"
#include "ui/colours.hpp"
#include "ui/layout_direction.hpp"
#include "ui/widgets.hpp"

namespace pages::home {
struct LauncherPage;
}  // namespace pages::home

namespace pages::frame {

ui::FrameStyle page_card_style(ImVec2 min_content) {
    const ImGuiStyle& theme = ImGui::GetStyle();
    ui::FrameStyle style;
    style.inner = ui::Margins::all(24.f);
    style.fill = ui::rgba(255, 255, 255, 235);
    // Corner radius and outline come from the theme's non-interactive look.
    style.corner_radius = theme.WindowRounding;
    style.outline = ImGui::GetColorU32(ImGuiCol_Border);
    style.outline_width = 1.f;
    style.shadow = ui::Shadow{{0.f, 12.f}, 24.f, ui::rgba(0, 0, 0, 32)};
    style.min_content = min_content;
    return style;
}

void header_label(const char* text, float size, ImU32 colour) {
    ui::LabelStyle style;
    style.size = size;
    style.colour = colour;
    style.selectable = false;
    style.centred = true;
    ui::label(text, style);
}

void show_page_title(const PageTitle& title) {
    header_label(i18n::tr(title.title), 48.f, ui::STRONG_TEXT);
    ui::last_widget_note().heading = true;
    ui::vertical_space(6.f);
    header_label(i18n::tr(title.subtitle), 18.f, ui::rgb(90, 90, 90));
}

ui::FrameStyle account_page_frame_style() {
    ui::FrameStyle style;
    style.inner = ui::Margins::symmetric(24.f, 20.f);
    style.fill = ui::PANEL_FILL;
    style.outline = ui::PANEL_OUTLINE;
    style.corner_radius = 14.f;
    return style;
}

void back_button(Navigation& navigation) {
    ui::ButtonStyle style;
    style.min_size = {120.f, 36.f};
    // TRANSLATORS: the button that returns to the start page; an arrow is
    // drawn before it.
    const char* back = i18n::tr("Back");
    // The arrow points the way back: to the start edge, the right in a
    // right-to-left window.
    const char* arrow = ui::right_to_left() ? "\xE2\x96\xB6 " : "\xE2\x97\x80 ";
    const bool activated = ui::button((arrow + std::string(back)).c_str(), style);
    ui::last_widget_note().name = back;  // the arrow is a picture, not a word
    if (activated) navigation.go_to<home::LauncherPage>();
}

}  // namespace pages::frame
