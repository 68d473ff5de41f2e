#include "app/launcher_app.hpp"

#include <cstddef>
#include <utility>
#include <variant>

#include "pages/account/account_menu.hpp"
#include "pages/frame/page_chrome.hpp"
#include "pages/home/launcher_grid.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/selectable_text.hpp"
#include "ui/widget_record.hpp"
#include "ui/widgets.hpp"

namespace app {

using pages::frame::Navigation;
using pages::frame::page_card_style;
using pages::frame::PageTag;

namespace {

template <std::size_t... I>
std::optional<Screen> new_screen(PageTag page, std::index_sequence<I...>) {
    std::optional<Screen> screen;
    const auto make_if_asked = [&]<std::size_t Index>(std::integral_constant<std::size_t, Index>) {
        using Page = std::variant_alternative_t<Index, Screen::Pages>;
        if (page == PageTag::of<Page>()) screen.emplace().page.template emplace<Index>();
    };
    (make_if_asked(std::integral_constant<std::size_t, I>{}), ...);
    return screen;
}

// The page drawn with what it takes: every page the navigation, the home
// page also the tile textures that outlive it.
template <class Page>
void draw_page(Page& page, Navigation& navigation, pages::home::TileTextures& tile_textures) {
    if constexpr (requires { page.draw(navigation, tile_textures); })
        page.draw(navigation, tile_textures);
    else
        page.draw(navigation);
}

}  // namespace

std::unique_ptr<pages::home::TilePicturePreload> LauncherApp::start_picture_preload() {
    return std::make_unique<pages::home::TilePicturePreload>();
}

LauncherApp::LauncherApp(std::unique_ptr<pages::home::TilePicturePreload> pictures)
    : picture_preload_(std::move(pictures)) {
    tile_textures.preload = picture_preload_.get();
}

std::optional<Screen> screen_for(PageTag page) {
    return new_screen(page, std::make_index_sequence<std::variant_size_v<Screen::Pages>>{});
}

void show_page_header(const Screen& screen) {
    ui::vertical_space(6.f);
    std::visit([](const auto& page) { page.show_header(); }, screen.page);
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
        std::visit([&](auto& page) { draw_page(page, navigation, tile_textures); }, screen.page);

        // Space below the page's content.
        ui::vertical_space(8.f);
    }
    ImGui::End();
    ui::end_focus_frame();

    // The page asked for stays pending until the next frame starts.
    if (const auto page = navigation.requested())
        if (auto asked = screen_for(*page)) next_screen = std::move(*asked);
}

}  // namespace app
