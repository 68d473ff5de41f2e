/*
 * Maps each tile action to one effect: a call through the given table of external functions, or a
 * screen request written to the caller's NextScreen.
 */
#include "launcher/tile_actions.hpp"

#include "launcher/program_actions.hpp"

const ExternalActions& system_external_actions() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const ExternalActions actions{
        [](std::string_view file_name) { launch_program(file_name); },
        [] { open_web_emulator(); },
    };
    return actions;
}

void run_tile_action(TileAction action, NextScreen& next_screen, const ExternalActions& external) {
    switch (action) {
        case TileAction::LaunchSync:
            external.launch_program(SYNC_TOOL_FILE);
            break;
        case TileAction::LaunchActiveWorlds:
            external.launch_program(BROWSER_3D_FILE);
            break;
        case TileAction::OpenAccountMenu:
            next_screen = Screen{Screen::AccountMenu{}};
            break;
        case TileAction::OpenWebEmulator:
            external.open_web_emulator();
            break;
    }
}
