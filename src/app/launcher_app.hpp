#pragma once
// The application state, kept between frames and updated once per frame on
// the window thread.
#include <memory>
#include <optional>

#include "app/screen.hpp"
#include "pages/frame/navigation.hpp"
#include "pages/home/tile_picture_preload.hpp"
#include "pages/home/tile_texture.hpp"

namespace app {

class LauncherApp {
  public:
    // Starts decoding the tile pictures on a worker thread, for a LauncherApp
    // made later (at start-up, while the window is being made).
    static std::unique_ptr<pages::home::TilePicturePreload> start_picture_preload();

    // Without pictures decoded ahead: the launcher page decodes each at its
    // first use.
    LauncherApp() = default;
    // The launcher page's first frame takes its pictures from `pictures`.
    explicit LauncherApp(std::unique_ptr<pages::home::TilePicturePreload> pictures);

    // Draws one frame into the current GUI context.
    void update();

    Screen screen;
    // A page change asked for while drawing; applied at the start of the next
    // frame. Storing a screen here replaces (and destroys) one still pending.
    std::optional<Screen> next_screen;
    pages::home::TileTextures tile_textures;

  private:
    std::unique_ptr<pages::home::TilePicturePreload> picture_preload_;
};

// The screen of the page that a page asked for, its state new and empty:
// each form opened gets a channel of its own. None for a page type that is
// not in the list (Screen::Pages): the page shown stays.
std::optional<Screen> screen_for(pages::frame::PageTag page);

// The header above each page: a welcome on the launcher, a title and subtitle elsewhere.
void show_page_header(const Screen& screen);

}  // namespace app
