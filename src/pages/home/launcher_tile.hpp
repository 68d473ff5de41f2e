#pragma once
// One tile of the launcher page: a framed, centred column of picture, title,
// subtitle and button.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>

#include "pages/home/tile_actions.hpp"
#include "pages/home/tile_texture.hpp"
#include "ui/texture.hpp"

namespace pages::home {

struct LauncherTile {
    std::uint8_t index;
    const TileImage* image;
    const char* fallback_emoji;  // UTF-8, shown while the picture has no texture
    char32_t fallback_code_point;
    // In English, marked for the catalogs; shown translated.
    const char* title;
    const char* subtitle;
    const char* button_text;
    ImU32 accent;  // the button's fill and the fallback emoji's colour
    TileAction action;
};

// Tiles 0 and 1 form the first row, 2 and 3 the second.
extern const std::array<LauncherTile, 4> LAUNCHER_TILES;

// Draws tile `index` into the current cell, its picture from its slot in
// `textures`; true when its button was activated in this frame.
bool launcher_tile(std::uint8_t index, TileTextures& textures);

// The same for any tile row, picture and slot, the picture taken from
// `preload` when it has it.
bool draw_tile(const LauncherTile& tile, const TileImage& image, std::optional<ui::Texture>& slot,
               TilePicturePreload* preload = nullptr);

}  // namespace pages::home
