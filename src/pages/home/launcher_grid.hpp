#pragma once
// The launcher page: the welcome header and a two-by-two grid of tiles.
#include "pages/home/tile_actions.hpp"
#include "pages/home/tile_texture.hpp"
#include "pages/frame/navigation.hpp"

namespace launcher {

// "Welcome to" above "Zelquin Ruzevu".
void show_launcher_header();

// Draws the grid in the current region and runs the action of every tile
// whose button was activated in this frame.
void show_launcher_grid(TileTextures& textures, page_chrome::Navigation& navigation);

// The same with the given ways out of the launcher (the one above uses the
// system's).
void show_launcher_grid(TileTextures& textures, page_chrome::Navigation& navigation,
                        const ExternalActions& external);

}  // namespace launcher
