#pragma once
// The application state, kept between frames and updated once per frame on
// the window thread.
#include <optional>

#include "app/screen.hpp"
#include "ui/texture.hpp"

class LauncherApp {
  public:
    // Draws one frame into the current GUI context.
    void update();

    Screen screen;
    NextScreen next_screen;
    std::optional<ui::Texture> emblem_texture;
    std::optional<ui::Texture> aworld_texture;
    std::optional<ui::Texture> qorra2_texture;
    std::optional<ui::Texture> norvel_texture;
};

// The header above each page: a welcome on the launcher, a title and subtitle elsewhere.
void show_page_header(const Screen& screen);
