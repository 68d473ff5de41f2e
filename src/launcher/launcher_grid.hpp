#pragma once
// The launcher page: a two-by-two grid of tiles below the header.
#include <optional>

#include "app/screen.hpp"
#include "launcher/tile_actions.hpp"
#include "ui/texture.hpp"

// The four cached tile pictures, owned by the application state.
struct TileTextureSlots {
    std::optional<ui::Texture>& norvel_texture;
    std::optional<ui::Texture>& aworld_texture;
    std::optional<ui::Texture>& emblem_texture;
    std::optional<ui::Texture>& qorra2_texture;
};

// Draws the grid in the current region and runs the action of every tile
// whose button was activated in this frame.
void show_launcher_grid(TileTextureSlots textures, NextScreen& next_screen);

// The same with the given ways out of the launcher (the one above uses the
// system's).
void show_launcher_grid(TileTextureSlots textures, NextScreen& next_screen,
                        const ExternalActions& external);
