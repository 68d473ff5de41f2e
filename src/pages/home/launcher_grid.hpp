#pragma once
// The launcher page: the welcome header and a two-by-two grid of tiles.
#include "pages/frame/navigation.hpp"
#include "pages/home/tile_actions.hpp"
#include "pages/home/tile_texture.hpp"

namespace pages::home {

// "Welcome to" above "Zelquin Ruzevu".
void show_launcher_header();

// Draws the grid in the current region and runs the action of every tile
// whose button was activated in this frame.
void show_launcher_grid(TileTextures& textures, pages::frame::Navigation& navigation);

// The same with the given ways out of the launcher (the one above uses the
// system's).
void show_launcher_grid(TileTextures& textures, pages::frame::Navigation& navigation,
                        const ExternalActions& external);

// The page as the application lists it: its header, and itself drawn with
// the tile textures that the application keeps across pages.
struct LauncherPage {
    static void show_header() { show_launcher_header(); }
    static void draw(frame::Navigation& navigation, TileTextures& textures) {
        show_launcher_grid(textures, navigation);
    }
};

}  // namespace pages::home
