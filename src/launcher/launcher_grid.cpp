#include "launcher/launcher_grid.hpp"

#include "ui/widgets.hpp"

// Placeholder until the launcher page lands: only the account tile's button.
void show_launcher_grid(TileTextureSlots, NextScreen& next_screen) {
    if (ui::button("Manage Account")) next_screen = Screen{Screen::AccountMenu{}};
}
